/*
 * Decides whether a path on a POSIX system is private enough to use, and creates folders and files
 * that meet that rule. The checks turn the path into absolute text, look at owner and mode bits,
 * and answer with a sentence for the user, where an empty string means no objection. userFolder()
 * and writePrivateFile() turn such a sentence into an UnsafePathError, while preparePrivateFile()
 * returns false and hands the reason back. privateFolderProblem() and trustProblem() both finish
 * with foldersAboveProblem(), which walks down from the root. Nothing is remembered between calls,
 * so each one looks at the disk again.
 */
#include "platform/rtl/PrivateFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace rtl {

namespace fs = std::filesystem;

namespace {

// Root is accepted beside the effective user because root can change files whatever their mode
// says.
bool ownerTrusted(uid_t uid) { return uid == ::geteuid() || uid == 0; }

// Where the owner and mode of a file or folder are written in a message.
std::string ownerAndMode(const struct stat& st) {
    return "dono " + userName(st.st_uid) + ", permissões " + modeText(st.st_mode & 07777);
}

// ".." is folded as text, without following links, so the path need not exist: "/home/u/x/../y/"
// becomes "/home/u/y". The trailing slash has to go because lstat() on "link/" looks at the link's
// target, and the parent_path() of "/a/b/" is "/a/b" itself.
std::string absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) p = fs::path(path);
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string parentOf(const std::string& path) {
    const std::string p = fs::path(path).parent_path().string();
    return p.empty() ? std::string("/") : p;
}

// Every folder from / down to `dir` (itself included), as written.
std::vector<std::string> foldersDownTo(const std::string& dir) {
    std::vector<std::string> r{"/"};
    std::string cur;
    // For "/home/u" the list grows to "/", "/home", "/home/u", parents before children;
    // createFolders() depends on that order.
    for (const auto& part : fs::path(dir).relative_path()) {
        cur += "/" + part.string();
        r.push_back(cur);
    }
    return r;
}

// The folders above a file or a private folder: each one owned by the user or root and
// writable by no one else, unless it is sticky (no one removes or renames another's entry
// there). Checked as written and as resolved, so a link along the way leads only where the
// folders are as sound. Empty when they all are.
std::string foldersAboveProblem(const std::string& dir, const std::string& subject) {
    std::vector<std::string> all = foldersDownTo(dir);
    // The loop below skips links, so the resolved chain is added to have the folders they lead to
    // examined as well. When realpath() fails, only the names as written are checked. It allocates
    // the buffer, which is freed here.
    if (char* real = ::realpath(dir.c_str(), nullptr)) {
        for (auto& f : foldersDownTo(real)) all.push_back(f);
        std::free(real);
    }
    for (const auto& f : all) {
        struct stat st {};
        if (::lstat(f.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
        if (!S_ISDIR(st.st_mode)) return f + " não é uma pasta (" + subject + ").";
        if (!ownerTrusted(st.st_uid))
            return "A pasta " + f + ", acima de " + subject + ", pertence a outro usuário (" + ownerAndMode(st) +
                   "): quem a controla pode trocar o que há dentro dela.";
        // Mode 0775 is refused for its group write bit, while 01777 passes thanks to the sticky
        // bit. The owner test comes first, so a sticky folder of another user is still refused.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return "A pasta " + f + ", acima de " + subject + ", pode ser alterada por outros usuários (" +
                   ownerAndMode(st) + "): feche-a com chmod go-w " + f + ".";
    }
    return {};
}

std::string homeFolder() {
    // HOME counts only when it is an absolute path; otherwise the password entry of the effective
    // user decides. Empty means that neither gave a folder.
    if (const char* h = std::getenv("HOME"); h && *h == '/') return h;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// Creates the folders of `dir` that are missing, each with mode 0700.
void createFolders(const std::string& dir) {
    for (const auto& f : foldersDownTo(dir)) {
        // EEXIST also comes back when a plain file or a link has that name, so success here does
        // not prove there is a folder; userFolder() checks the result afterwards.
        if (::mkdir(f.c_str(), 0700) == 0 || errno == EEXIST) continue;
        throw UnsafePathError(dir, "Não foi possível criar a pasta " + f + " (" + std::strerror(errno) +
                                       "): os arquivos desta estação ficam em " + dir + ".");
    }
}

} // namespace

std::string modeText(unsigned mode) {
    char t[8];
    // The mask leaves at most four octal digits, which fit the buffer with their terminator:
    // 0100644 gives "0644".
    std::snprintf(t, sizeof t, "%04o", mode & 07777u);
    return t;
}

std::string userName(unsigned uid) {
    // getpwuid() returns storage that a later call may overwrite, so the name is copied into the
    // returned string at once.
    if (const passwd* pw = ::getpwuid(static_cast<uid_t>(uid)); pw && pw->pw_name) return pw->pw_name;
    return std::to_string(uid);
}

std::string userFolderPath() {
    std::string base;
    // A relative XDG_CACHE_HOME is ignored, which keeps the result independent of the current
    // folder. When no home folder is found either, the base is still an absolute path, so callers
    // never get an empty string.
    if (const char* c = std::getenv("XDG_CACHE_HOME"); c && *c == '/')
        base = c;
    else if (const std::string home = homeFolder(); !home.empty())
        base = home + "/.cache";
    else
        base = "/nonexistent/.cache";
    return absolute(base + "/" + kUserFolderName) + "/";
}

std::string userFolder() {
    std::string dir = userFolderPath();
    // With the final "/" left on, lstat() would follow a link of that name instead of reporting
    // it.
    dir.pop_back();
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) createFolders(dir);
    if (std::string problem = privateFolderProblem(dir); !problem.empty()) throw UnsafePathError(dir, problem);
    return dir + "/";
}

std::string privateFolderProblem(const std::string& folder) {
    const std::string dir = absolute(folder);
    const std::string tail = " Os arquivos desta estação (cartões de assinatura, PORT.INI, ESTACAO.INI, "
                             "PRINTERS.INI) não são gravados nem lidos nela.";
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return "A pasta " + dir + " não existe.";
    if (S_ISLNK(st.st_mode))
        return "A pasta " + dir + " é um link, não uma pasta do usuário." + tail + " Apague o link (rm " + dir +
               ") e tente novamente.";
    if (!S_ISDIR(st.st_mode)) return dir + " não é uma pasta." + tail + " Apague-o (rm " + dir + ") e tente novamente.";
    // Stricter than for the folders above: here only the effective user will do, and a folder of
    // root is refused to an ordinary user.
    if (st.st_uid != ::geteuid())
        return "A pasta " + dir + " pertence a outro usuário (" + ownerAndMode(st) + ")." + tail + " Apague-a (rm -r " +
               dir + ") e tente novamente.";
    // Mode 0700 passes; 0750 leaves 050 after the mask and is refused.
    if (st.st_mode & 077)
        return "A pasta " + dir + " está aberta a outros usuários (" + ownerAndMode(st) + ")." + tail +
               " Feche-a (chmod 700 " + dir + ") e tente novamente.";
    return foldersAboveProblem(parentOf(dir), "a pasta " + dir);
}

void writePrivateFile(const std::string& path, std::string_view bytes) {
    const std::string target = absolute(path);
    const std::string dir = parentOf(target);
    if (std::string problem = privateFolderProblem(dir); !problem.empty()) throw UnsafePathError(dir, problem);
    // The temporary file sits beside the target because rename() works only within one file
    // system. mkstemp() replaces the six X characters in place, so `temp` afterwards holds the
    // real name used by rename() and unlink().
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data()); // a new name, mode 0600
    if (fd < 0) throw UnsafePathError(target, "Não foi possível gravar " + target + ": " + std::strerror(errno) + ".");
    std::size_t done = 0;
    int error = 0;
    // write() may take only part of the data: if it accepts 6 of 10 bytes, the next turn sends the
    // last 4. After EINTR `error` stays 0 and the same piece is tried again.
    while (done < bytes.size() && !error) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            error = errno;
    }
    // close() runs even after a failed write, so the descriptor is released, and an earlier error
    // is kept because it is the cause to report.
    if (::close(fd) != 0 && !error) error = errno;
    // Renaming comes only after the whole content was written and closed, so a reader of the
    // target finds the old file or the complete new one. On failure the target is untouched.
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        throw UnsafePathError(target, "Não foi possível gravar " + target + ": " + std::strerror(error) + ".");
    }
}

bool preparePrivateFile(const std::string& path, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // O_NOFOLLOW makes a link at the last name fail with ELOOP. O_NONBLOCK keeps the open from
    // hanging on a FIFO without a reader, and O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(errno == ELOOP ? path + " é um link; ele não é seguido."
                                   : "Não foi possível abrir " + path + ": " + std::strerror(errno) + ".");
    struct stat st {};
    std::string reason;
    // The tests use the open descriptor, so they and fchmod() act on the very file that was opened
    // even if the name changes meanwhile. Collecting the reason instead of returning lets one
    // close() serve every branch.
    if (::fstat(fd, &st) != 0)
        reason = "Não foi possível ler as permissões de " + path + ".";
    else if (!S_ISREG(st.st_mode))
        reason = path + " não é um arquivo comum.";
    else if (st.st_uid != ::geteuid())
        reason = "O arquivo " + path + " pertence a outro usuário (" + ownerAndMode(st) + ").";
    else if (st.st_nlink != 1)
        reason = "O arquivo " + path + " tem outros nomes (links) e não é usado.";
    else if ((st.st_mode & 077) && ::fchmod(fd, 0600) != 0)
        reason = "Não foi possível fechar " + path + " a outros usuários: " + std::strerror(errno) + ".";
    ::close(fd);
    return reason.empty() ? true : fail(reason);
}

std::string trustProblem(const std::string& path, bool secret) {
    const std::string file = absolute(path);
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return "O arquivo " + file + " não existe.";
    std::string real = file;
    if (S_ISLNK(st.st_mode)) {
        // the link itself sits in a folder that is checked below, and so does its target
        char* r = ::realpath(file.c_str(), nullptr);
        if (!r) return "O arquivo " + file + " é um link para um arquivo que não existe.";
        real = r;
        std::free(r);
        // Fills `st` again, so the type, owner and mode tests below judge the target and not the
        // link.
        if (::stat(real.c_str(), &st) != 0) return "O arquivo " + file + " não existe.";
    }
    if (!S_ISREG(st.st_mode)) return file + " não é um arquivo comum.";
    const std::string fix = "chmod 600 " + file;
    if (!ownerTrusted(st.st_uid))
        return "O arquivo " + file + " pertence a outro usuário (" + ownerAndMode(st) + "); só um arquivo " +
               (::geteuid() == 0 ? std::string("do root")
                                 : "do próprio usuário (" + userName(::geteuid()) + ") ou do root") +
               " é usado. Corrija com: chown " + userName(::geteuid()) + " " + file + "; " + fix;
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "O arquivo " + file + " pode ser alterado por outros usuários (" + ownerAndMode(st) +
               "). Corrija com: " + fix;
    // Only the read bit for others counts: with `secret`, 0640 passes and 0644 is refused.
    if (secret && (st.st_mode & S_IROTH))
        return "O arquivo " + file + " guarda senhas e pode ser lido por outros usuários (" + ownerAndMode(st) +
               "). Corrija com: " + fix;
    // Replacing either the link or its target would change what is read, so the folders of both
    // are checked. For a plain file the two names are equal and the second turn repeats the first.
    for (const std::string& f : {file, real}) {
        const std::string dir = parentOf(f);
        struct stat d {};
        if (::stat(dir.c_str(), &d) != 0) continue;
        if (!ownerTrusted(d.st_uid))
            return "A pasta " + dir + " do arquivo " + file + " pertence a outro usuário (" + ownerAndMode(d) +
                   "), que pode trocar o arquivo. Guarde-o numa pasta do usuário ou do root (e " + fix + ").";
        // No sticky exception here: a file directly in a folder of mode 01777 is refused, although
        // foldersAboveProblem() accepts such a folder higher up.
        if (d.st_mode & (S_IWGRP | S_IWOTH))
            return "A pasta " + dir + " do arquivo " + file + " pode ser alterada por outros usuários (" +
                   ownerAndMode(d) + "), que podem trocar o arquivo. Corrija com: chmod go-w " + dir + "; " + fix;
        if (std::string p = foldersAboveProblem(dir, "o arquivo " + file); !p.empty()) return p;
    }
    return {};
}

} // namespace rtl
