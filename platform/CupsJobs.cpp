/*
 * Talks to the CUPS server through libcups, with one fresh connection per call. Connect opens it
 * with a connect limit and an answer limit. SubmitPdfToCups sends a PDF file as a job and returns
 * its number or CUPS's last error text. CupsJobStatusOf asks for one job's state with a
 * Get-Job-Attributes request and reduces it to Waiting, Completed or Failed, with a reason taken
 * from the job's messages.
 */
#include "platform/CupsJobs.h"

#include <cups/cups.h>
#include <cups/ipp.h>

#include <memory>

namespace reduduz {

namespace {

/// How long a connection may take to open, and an answer to come.
constexpr int kConnectMilliseconds = 5'000;
constexpr double kAnswerSeconds = 20.0;

struct HttpClose {
    void operator()(http_t* http) const noexcept { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
    void operator()(ipp_t* ipp) const noexcept { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

/// A connection to the server, or null. Without a time-out callback an answer that does not come
/// within kAnswerSeconds ends the request with an error.
Connection Connect()
{
    // The 1 asks for a blocking connection, which fails after kConnectMilliseconds instead of
    // waiting indefinitely.
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 kConnectMilliseconds, nullptr));
    if (http) {
        httpSetTimeout(http.get(), kAnswerSeconds, nullptr, nullptr);
    }
    return http;
}

std::string LastError()
{
    const char* text = cupsLastErrorString();
    // CUPS may leave its error text empty; callers always get some words to show.
    return text != nullptr && *text != '\0' ? text : "the print server gave no reason";
}

std::string TextOf(ipp_t* answer, const char* name)
{
    ipp_attribute_t* attribute = ippFindAttribute(answer, name, IPP_TAG_TEXT);
    // Takes only the first value, and gives "" when the attribute or its text is absent.
    const char* text = attribute != nullptr ? ippGetString(attribute, 0, nullptr) : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace

CupsSubmission SubmitPdfToCups(const std::string& destination, const std::string& pdf, const std::string& title)
{
    const Connection http = Connect();
    if (!http) {
        return {0, "the print server cannot be reached"};
    }
    cups_option_t* options = nullptr;
    const int count = cupsAddOption("document-format", CUPS_FORMAT_PDF, 0, &options);
    const int job = cupsPrintFile2(http.get(), destination.c_str(), pdf.c_str(), title.c_str(), count, options);
    // The options are freed on success and failure alike; cupsPrintFile2 has already used them.
    cupsFreeOptions(count, options);
    // cupsPrintFile2 gives 0 when the job was refused, and the reason is then in
    // cupsLastErrorString.
    if (job <= 0) {
        return {0, LastError()};
    }
    return {job, {}};
}

CupsJobStatus CupsJobStatusOf(int jobId)
{
    const Connection http = Connect();
    if (!http) {
        return {};
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const kWanted[] = {"job-state", "job-state-message", "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kWanted);
    const IppMessage answer(cupsDoRequest(http.get(), request, "/"));  // takes the request
    // Read straight after the request, before any other libcups call can replace it.
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        return {CupsJobState::Failed, "the print server no longer knows the job"};
    }
    // Statuses above the successful range are errors other than not-found, and they leave the job
    // counted as waiting.
    if (!answer || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return {};
    }
    ipp_attribute_t* state = ippFindAttribute(answer.get(), "job-state", IPP_TAG_ENUM);
    // An answer without a job state counts as pending, which gives Waiting.
    switch (state != nullptr ? static_cast<ipp_jstate_t>(ippGetInteger(state, 0)) : IPP_JSTATE_PENDING) {
    case IPP_JSTATE_COMPLETED:
        return {CupsJobState::Completed, {}};
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED: {
        // The printer's message is preferred, since it usually tells why the job stopped;
        // otherwise the job's own message is used.
        std::string reason = TextOf(answer.get(), "job-printer-state-message");
        if (reason.empty()) {
            reason = TextOf(answer.get(), "job-state-message");
        }
        return {CupsJobState::Failed, reason};
    }
    default:
        return {};
    }
}

}  // namespace reduduz
