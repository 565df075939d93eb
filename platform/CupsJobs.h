// Print jobs on a CUPS queue through libcups: sending a document as one job, and asking later
// how the job stands, so that a queue that refuses the job or a job that fails on the way is
// told to the user instead of looking printed. The server is the one the environment names
// (CUPS_SERVER, client.conf) or the local one. Every call opens its own connection with bounded
// waits, so a server that does not answer costs seconds, never a hang. Window thread.
#pragma once

#include <string>

namespace reduduz {

/// What became of sending a job: its number, or 0 and CUPS's reason in words.
struct CupsSubmission {
    int jobId = 0;
    std::string error;
};

/// Sends the PDF file `pdf` to the queue `destination` as one job named `title`.
[[nodiscard]] CupsSubmission SubmitPdfToCups(const std::string& destination, const std::string& pdf,
                                             const std::string& title);

enum class CupsJobState {
    Waiting,    ///< held, pending or being printed
    Completed,  ///< printed: the printer has all of it
    Failed,     ///< stopped, cancelled or aborted; or CUPS no longer knows the job
};

struct CupsJobStatus {
    CupsJobState state = CupsJobState::Waiting;
    std::string reason;  ///< for Failed: what CUPS says about the job, when it says anything
};

/// How the job `jobId` stands now. A server that cannot be reached gives Waiting: the job may
/// well be fine, and the next question may get through.
[[nodiscard]] CupsJobStatus CupsJobStatusOf(int jobId);

}  // namespace reduduz
