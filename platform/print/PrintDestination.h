#pragma once
// Where a ticket job goes: a print queue of the CUPS server (sent raw, the printer gets our
// ESC/P bytes untouched), a device (/dev/usb/lp0, a parallel or serial port, a pseudo-terminal)
// or a file; or no printer at all: the ticket shown on the screen.
//
// A destination is written as one text, the way the setup dialog shows and takes it and the
// workstation remembers it: a text with a '/' is a path (under /dev/ a device, anywhere else a
// file); the words of kPreviewDestination (in any case) are the screen; any other text is the
// name of a print queue (queue names hold neither a '/' nor a blank).
// The CUPS server is the workstation's usual one (CUPS_SERVER, client.conf, else the local
// daemon).
#include <string>
#include <string_view>
#include <vector>

namespace print {

// The destination that shows the ticket on the screen instead of printing it.
inline constexpr const char* kPreviewDestination = "Visualizar na tela";

struct Destination {
    enum class Kind { None, Queue, Device, File, Preview };
    Kind kind = Kind::None;
    std::string target; // queue name or path

    static Destination parse(std::string_view text);
};

struct SendResult {
    bool ok = false;
    std::string error; // when not ok: a sentence for the person at the printer
};

// Sends the bytes of one job. A queue that does not exist or does not accept jobs, a device
// that is missing, busy or does not take the bytes within `deviceTimeoutMs`, or a file that
// cannot be written give ok == false and say why; ok is true only when every byte was handed
// over (to the print server, which then owns the job; to the device; to the file on disk).
// A file is made readable by its user alone (0600); one that exists keeps its mode. The screen
// is no place to send bytes to (the job's owner shows its pages): ok == false.
SendResult send(const Destination& d, const std::string& bytes, const std::string& title, int deviceTimeoutMs = 10000);

// Whether a job could be handed to the destination now, without sending anything: "" when
// so, otherwise why, in the words send() would use (a queue that does not exist or does not
// accept jobs, a print server that does not answer, a device that is missing or busy, a
// file that cannot be written).
std::string readiness(const Destination& d);

// Names of the print queues of the CUPS server (empty when it cannot be reached).
std::vector<std::string> printQueues();

} // namespace print
