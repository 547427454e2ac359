#pragma once
// Files a workstation keeps for its user, and files whose content is trusted.
//
// Everything the module keeps on the workstation (signature cards shown, PORT.INI, the
// workstation settings file ESTACAO.INI, PRINTERS.INI, reports saved for lack of a printer)
// lives in one folder of the user's own, userFolder(): "MORVANTA" in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache). It is created with mode 0700 and, when it already exists,
// used only while it is a real folder (not a link) owned by the user and closed to everyone
// else; otherwise UnsafePathError says which folder, what is wrong and how to put it right.
// The folders above it must be owned by the user or root and writable by no one else (a
// sticky folder such as /tmp may be shared).
//
// Files are written there with mode 0600 and never through a link: writePrivateFile() makes a
// new file and renames it into place; preparePrivateFile() readies a file for writers that
// keep an existing file's mode (QSettings renames its own new file into place too).
//
// A file whose content decides what the program does (a port map, the installation's settings)
// is read only when trustProblem() finds nothing: a regular file owned by the user or root that
// no one else may change, in folders no one else may change.
#include <stdexcept>
#include <string>
#include <string_view>

namespace rtl {

class UnsafePathError : public std::runtime_error {
public:
    UnsafePathError(std::string path, const std::string& message)
        : std::runtime_error(message), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Name of the user's folder inside the cache folder.
inline constexpr const char* kUserFolderName = "MORVANTA";

// The user's folder, ending with "/": neither created nor checked.
std::string userFolderPath();
// The user's folder, ending with "/", created (0700, with the missing folders above it) when
// missing. Throws UnsafePathError when it or a folder above it is not safe (see above), or
// when it cannot be created.
std::string userFolder();
// What is wrong with `folder` as a folder private to the user, a sentence for the person at
// the workstation; empty when it is sound. A missing folder is reported as missing.
std::string privateFolderProblem(const std::string& folder);

// Writes `bytes` to `path` as a new file of mode 0600 renamed into place: a link at `path`
// is replaced, never followed. Throws UnsafePathError when the folder is not private to the
// user or the file cannot be written.
void writePrivateFile(const std::string& path, std::string_view bytes);
// Makes `path` a regular file of the user with mode 0600 and one name, creating it empty
// when missing, without following a link. False (with the reason in `why`) when something
// else is there.
bool preparePrivateFile(const std::string& path, std::string* why = nullptr);

// What is wrong with trusting the content of `path`; empty when nothing: a regular file (a
// link is followed only when every folder involved is trusted) owned by the user or root,
// not writable by group or others, whose folder is owned by the user or root and writable by
// no one else, and whose folders above are the same (sticky ones excepted). With `secret`
// the file must not be readable by others either (its group may read it).
std::string trustProblem(const std::string& path, bool secret = false);

// The mode bits as "0644", and the name of a user id ("nobody", or the number when unknown).
std::string modeText(unsigned mode);
std::string userName(unsigned uid);

} // namespace rtl
