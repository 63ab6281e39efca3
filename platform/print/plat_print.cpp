/** @file plat_print.cpp Print jobs over cairo's PDF surface. */
#include "platform/print/plat_print.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/d3dx/d3dx_texture.h"
#include "platform/files/files.h"
#include "platform/system/plat_system.h"

static constexpr double kPointsPerUnit = 72.0 / kPrintDotsPerInch; ///< PDF points in one page unit

static std::string DefaultPrintPath(const char *documentName)
{
    return std::string(documentName) + ".pdf";
}

static PrintPathSource gPrintPathSource = DefaultPrintPath;

void PrintSetPathSource(PrintPathSource source)
{
    gPrintPathSource = source != nullptr ? source : DefaultPrintPath;
}

/** Longest answer of the print system's programs that is read. */
static constexpr size_t kPrintAnswerSize = 1024;
/** Longest part of an answer, or of a printer's name, that is shown and logged. */
static constexpr size_t kPrintShownSize = 200;

/** @return outside text as it is shown and logged (see PlatShownText), at most kPrintShownSize - 1 characters */
static std::string PrintShown(const std::string &text)
{
    char shown[kPrintShownSize];
    PlatShownText(text.data(), text.size(), shown, sizeof shown);
    return shown;
}

std::string PrintDefaultPrinterFrom(const char *lpstatOutput)
{
    // "system default destination: NAME" (NAME may be "queue/instance"); anything else names none.
    static const char kPrefix[] = "system default destination: ";
    const char *at = std::strstr(lpstatOutput, kPrefix);
    if (at == nullptr)
        return std::string();
    at += sizeof(kPrefix) - 1;
    size_t length = std::strcspn(at, "\r\n \t");
    return std::string(at, length);
}

/** How long the print system has to answer a print run. */
static std::atomic<unsigned> gPrintAnswerTimeMs{kPrintAnswerTimeMs};

void PrintSetAnswerTime(unsigned milliseconds)
{
    gPrintAnswerTimeMs = milliseconds != 0 ? milliseconds : kPrintAnswerTimeMs;
}

/** Programs of the print system that share one answer time: the questions before the PDF is sent share one, the
 *  sending and the question after it another, so that slow questions never leave lp too little time. */
struct PrintConversation {
    uint64_t deadline = PlatCounterNow() + static_cast<uint64_t>(gPrintAnswerTimeMs) * 1000; ///< counter time
    const std::atomic<int> *stop = nullptr; ///< set by another thread to end the run at once

    /** @return the milliseconds left of the answer time, at least 1 */
    unsigned Left() const
    {
        const uint64_t now = PlatCounterNow();
        return now >= deadline ? 1u : static_cast<unsigned>((deadline - now + 999) / 1000);
    }
};

/** What a program of the print system said and how it ended. */
struct PrintAnswer {
    char text[kPrintAnswerSize]; ///< its standard output and error
    PlatProgramResult ran;       ///< how it ended

    /** Runs a program of the print system within what is left of the conversation's time, keeping what it says. */
    PrintAnswer(const char *const argv[], const PrintConversation &run)
    {
        ran = PlatRunProgram(argv, text, sizeof text, run.Left(), run.stop);
        if (ran.end == PLAT_PROGRAM_NOT_RUN || ran.end == PLAT_PROGRAM_NO_ANSWER)
            text[0] = 0;
    }
    /** @return true when it ran to its end and said all went well */
    bool Succeeded() const { return ran.end == PLAT_PROGRAM_EXITED && ran.status == 0; }
    /** @return the answer on one line, as it is shown and logged: its line breaks and tabs as single spaces, its
     *  other control bytes (a terminal's escapes, binary noise) as "?", and no longer than kPrintShownSize */
    std::string OneLine() const
    {
        std::string line;
        for (const char *c = text; *c != 0; c++) {
            bool blank = *c == '\n' || *c == '\r' || *c == '\t' || *c == ' ';
            if (!blank)
                line += *c;
            else if (!line.empty() && line.back() != ' ')
                line += ' ';
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        return PrintShown(line);
    }
};

/**
 * Tells a program of the print system that did not come to its own end: killed for its time (the outcome given as
 * late) or ended by a signal (PRINT_SERVICE_FAILED).
 * @return 1 when it did not come to its end, with the outcome and the reason set
 */
static int Interrupted(const PrintAnswer &answer, const char *program, PrintOutcome late, PrintResult &result)
{
    char reason[160];
    if (answer.ran.end == PLAT_PROGRAM_NO_ANSWER) {
        std::snprintf(reason, sizeof reason, "%s gave no answer within %.1f s", program, gPrintAnswerTimeMs / 1000.0);
        result.outcome = late;
    } else if (answer.ran.end == PLAT_PROGRAM_SIGNALLED) {
        std::snprintf(reason, sizeof reason, "%s %s (%s)", program, PlatProgramEndText(answer.ran.end),
                      strsignal(answer.ran.status));
        result.outcome = PRINT_SERVICE_FAILED;
    } else {
        return 0;
    }
    result.reason = reason;
    return 1;
}

/** Asks the print system for its default printer. @return 1 with result.printer set, or 0 with the outcome set */
static int AskDefaultPrinter(PrintResult &result, const std::atomic<int> *stop)
{
    PrintConversation asking;
    asking.stop = stop;
    const char *const scheduler[] = {"lpstat", "-r", nullptr};
    PrintAnswer running(scheduler, asking);
    if (Interrupted(running, "lpstat -r", PRINT_NO_ANSWER, result))
        return 0;
    if (running.ran.end == PLAT_PROGRAM_NOT_RUN) {
        result.outcome = PRINT_NO_PRINT_SYSTEM;
        result.reason = "lpstat could not be run";
        return 0;
    }
    if (std::strncmp(running.text, "scheduler is running", 20) != 0) {
        result.outcome = PRINT_UNREACHABLE;
        result.reason = running.OneLine();
        return 0;
    }
    // A stopped print service still answers lpstat -r from its socket, but lpstat -d then waits on it.
    const char *const destination[] = {"lpstat", "-d", nullptr};
    PrintAnswer named(destination, asking);
    if (Interrupted(named, "lpstat -d", PRINT_NO_ANSWER, result))
        return 0;
    result.printer = named.Succeeded() ? PrintDefaultPrinterFrom(named.text) : std::string();
    if (result.printer.empty()) {
        result.outcome = PRINT_NO_DEFAULT_PRINTER;
        result.reason = named.OneLine();
        return 0;
    }
    // A name with control bytes would reach lp and every line that shows it: the PDF is the print then.
    if (!PlatPrintableName(result.printer.data(), result.printer.size())) {
        result.outcome = PRINT_BAD_PRINTER_NAME;
        result.reason = "the default printer's name holds control characters: " + PrintShown(result.printer);
        result.printer = PrintShown(result.printer);
        return 0;
    }
    return 1;
}

void PrintSendToDefaultPrinter(PrintResult &result, const std::atomic<int> *stop)
{
    // The print system is asked in the C locale, so its answers read the same in every language: "scheduler is
    // running", "system default destination: NAME" and "printer NAME disabled since ..." for a paused printer.
    if (!AskDefaultPrinter(result, stop))
        return;
    PrintConversation sending;
    sending.stop = stop;
    // The path goes to lp as one argument after "--", so no name can be taken for an option.
    const char *const lp[] = {
        "lp", "-d", result.printer.c_str(), "-t", result.file.c_str(), "--", result.path.c_str(), nullptr};
    PrintAnswer sent(lp, sending);
    const std::string printer = result.printer;
    result.printer = PrintShown(printer); // as the user and the log are told it
    // An lp that is late may have handed the job over already: it may still print.
    if (Interrupted(sent, "lp", PRINT_UNCONFIRMED, result))
        return;
    if (!sent.Succeeded()) {
        result.outcome = PRINT_REFUSED;
        result.reason = sent.ran.end == PLAT_PROGRAM_NOT_RUN ? "lp could not be run" : sent.OneLine();
        return;
    }
    result.outcome = PRINT_PRINTED;
    result.reason = sent.OneLine();
    // A paused printer takes the job into its queue; it waits there until the printer is resumed. A service that
    // stops answering now has the job already: it is told as printed.
    const std::string queue = printer.substr(0, printer.find('/'));
    const char *const status[] = {"lpstat", "-p", queue.c_str(), nullptr};
    PrintAnswer state(status, sending);
    if (state.Succeeded() && std::strstr(state.text, ("printer " + queue + " disabled").c_str()) != nullptr) {
        result.outcome = PRINT_WAITING;
        result.reason = state.OneLine();
    }
}

/** @return errno of a step that failed, or 0 when it succeeded */
static int StepError(bool ok)
{
    return ok ? 0 : errno != 0 ? errno : EIO;
}

/** Closes a job's document and file and gives the PDF its name. @return "" when the PDF was written, else why not */
static std::string CloseJob(PrintJob *job)
{
    if (job->documentOpen)
        PrintEndDoc(job);
    const int32_t pages = job->pagesShown;
    cairo_status_t status = cairo_status(job->context);
    cairo_destroy(job->context);
    cairo_surface_finish(job->surface);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(job->surface);
    cairo_surface_destroy(job->surface);
    // A full disc may show only when the last buffered bytes go out or the file is synced, which the commit does.
    const bool whole = job->writeError == 0 && status == CAIRO_STATUS_SUCCESS && pages > 0;
    int error = job->writeError;
    if (whole)
        error = FilesCommit(job->file);
    else
        FilesDiscard(job->file);
    job->file = nullptr;
    return error != 0                       ? FilesReasonText(error)
           : status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status)
           : pages == 0                     ? "the document has no page"
                                            : "";
}

/** @return the result of a PDF that was not written, for the reason given */
static PrintResult NotWritten(const std::string &path, const std::string &reason)
{
    PrintResult result;
    result.path = path;
    result.file = std::filesystem::path(path).filename().string();
    result.reason = reason;
    return result;
}

PrintResult PrintWritePdf(PrintJob *job)
{
    if (job == nullptr)
        return PrintResult();
    const std::string path = job->path;
    const std::string reason = CloseJob(job);
    delete job;
    PrintResult result = NotWritten(path, reason);
    if (reason.empty())
        result.outcome = PRINT_SENDING;
    return result;
}

PrintResult PrintFinish(PrintJob *job)
{
    PrintResult result = PrintWritePdf(job);
    if (result.outcome == PRINT_SENDING)
        PrintSendToDefaultPrinter(result);
    return result;
}

namespace {

/** The PDF on its way to the print system, and the thread that sends it. */
struct PrintSendingState {
    std::thread worker;           ///< runs the print system's programs
    std::atomic<int> done{0};     ///< 1 once the worker has set the outcome
    std::atomic<int> stop{0};     ///< set to end the sending at once
    PrintResult written;          ///< the PDF as it was given
    PrintResult result;           ///< the worker's until done, then the poller's
    PrintReport report = nullptr; ///< told the outcome

    /** Ends a sending that is still on its way, so that no thread outlives the program. */
    ~PrintSendingState() { Stop(); }
    void Stop()
    {
        if (!worker.joinable())
            return;
        stop = 1;
        worker.join();
        report = nullptr;
    }
};

PrintSendingState gSending;

} // namespace

int PrintSendLater(const PrintResult &written, PrintReport report)
{
    if (PrintSendingNow())
        return 0;
    gSending.written = written;
    gSending.result = written;
    gSending.report = report;
    gSending.done = 0;
    gSending.stop = 0;
    gSending.worker = std::thread([] {
        PlatCrashStackForThread();
        PrintSendToDefaultPrinter(gSending.result, &gSending.stop);
        gSending.done = 1;
    });
    return 1;
}

int PrintSendingNow(PrintResult *written)
{
    if (!gSending.worker.joinable())
        return 0;
    if (written != nullptr)
        *written = gSending.written;
    return 1;
}

void PrintPoll()
{
    if (!gSending.worker.joinable() || !gSending.done)
        return;
    gSending.worker.join();
    const PrintResult result = gSending.result;
    const PrintReport report = gSending.report;
    gSending.report = nullptr;
    if (report != nullptr)
        report(result);
}

void PrintStopSending()
{
    gSending.Stop();
}

std::string PrintFolderShown(const std::string &path)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(path), error).parent_path();
    if (error)
        folder = std::filesystem::path(path).parent_path();
    std::string shown = folder.lexically_normal().string();
    if (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    // The home folder is the one part of the path that every user knows by its short name.
    const char *home = std::getenv("HOME");
    const size_t homeLength = home ? std::strlen(home) : 0;
    if (homeLength > 1 && shown.compare(0, homeLength, home) == 0 &&
        (shown.size() == homeLength || shown[homeLength] == '/'))
        shown = "~" + shown.substr(homeLength);
    return PrintShown(shown);
}

std::string PrintResultText(const PrintResult &result)
{
    const std::string folder = PrintFolderShown(result.path);
    const std::string written = "\nPDF written: " + result.file + " in " + folder;
    const std::string writtenHere = "\nin " + folder;
    switch (result.outcome) {
        case PRINT_NOT_WRITTEN:
            return "PRINT FAILED: " + result.reason + "\nPDF not written: " + result.file;
        case PRINT_NO_DEFAULT_PRINTER:
            return "PDF WRITTEN: " + result.file + " (no default printer)" + writtenHere;
        case PRINT_NO_PRINT_SYSTEM:
            return "PDF WRITTEN: " + result.file + " (no print system)" + writtenHere;
        case PRINT_BAD_PRINTER_NAME:
            return "PDF WRITTEN: " + result.file + " (printer name not printable)" + writtenHere;
        case PRINT_PRINTED:
            return "PRINTED OK: " + result.printer + written;
        case PRINT_WAITING:
            return "PRINT WAITING: the printer " + result.printer + " is paused" + written;
        case PRINT_REFUSED:
            return "PRINT FAILED: the printer refused it: " + result.printer + written;
        case PRINT_UNREACHABLE:
            return "PRINT FAILED: the printer could not be reached (print service stopped)" + written;
        case PRINT_NO_ANSWER:
            return "PRINT FAILED: the print service did not answer" + written;
        case PRINT_UNCONFIRMED:
            return "PRINT SENT: the print service did not answer in time; the job may still print" + written;
        case PRINT_SERVICE_FAILED:
            return "PRINT FAILED: the print service stopped unexpectedly" + written;
        case PRINT_SENDING:
            return "PRINTING: waiting for the print service" + written;
    }
    return std::string();
}

std::string PrintResultLog(const PrintResult &result)
{
    const std::string &path = result.path, &reason = result.reason;
    switch (result.outcome) {
        case PRINT_NOT_WRITTEN:
            return "Print failed: " + path + " not written: " + reason;
        case PRINT_NO_DEFAULT_PRINTER:
            return "Print: " + path +
                   " written; not sent to a printer, as the print service names no default printer: " + reason;
        case PRINT_NO_PRINT_SYSTEM:
            return "Print: " + path + " written; not sent to a printer, as there is no print system: " + reason;
        case PRINT_BAD_PRINTER_NAME:
            return "Print: " + path + " written; not sent to a printer, as " + reason;
        case PRINT_PRINTED:
            return "Print: " + path + " sent to printer " + result.printer + ": " + reason;
        case PRINT_WAITING:
            return "Print waits: " + path + " sent to printer " + result.printer + ", which is paused: " + reason;
        case PRINT_REFUSED:
            return "Print failed: printer " + result.printer + " refused " + path + ": " + reason;
        case PRINT_UNREACHABLE:
            return "Print failed: " + path + " written, the print service does not run: " + reason;
        case PRINT_NO_ANSWER:
            return "Print failed: " + path +
                   " written, the print service did not answer and its program was stopped: " + reason;
        case PRINT_UNCONFIRMED:
            return "Print unconfirmed: " + path + " sent to printer " + result.printer +
                   ", which did not answer in time; its program was stopped and the job may still print: " + reason;
        case PRINT_SERVICE_FAILED:
            return "Print failed: " + path + " written, a program of the print service stopped unexpectedly: " + reason;
        case PRINT_SENDING:
            return std::string();
    }
    return std::string();
}

/** Makes the job's font the context's font. */
static void ApplyFont(PrintJob *job)
{
    cairo_select_font_face(job->context, kPrintFace,
                           job->font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           job->font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // A point is 1/72 inch: the em is that many page dots.
    cairo_set_font_size(job->context, std::round(job->font.pointSize * kPrintDotsPerInch / 72.0));
}

/** Writes the document's bytes to the job's file, keeping the reason of the first write that fails. */
static cairo_status_t WriteToFile(void *closure, const unsigned char *data, unsigned int length)
{
    auto *job = static_cast<PrintJob *>(closure);
    errno = 0;
    if (job->writeError == 0 && std::fwrite(data, 1, length, job->file) == length)
        return CAIRO_STATUS_SUCCESS;
    if (job->writeError == 0)
        job->writeError = StepError(false);
    return CAIRO_STATUS_WRITE_ERROR;
}

/** @return why the PDF could not be made: a folder that is not there is named, as the system's "No such file or
 *  directory" does not say which part is missing */
static std::string OpenFailure(const std::string &path, int reason)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (reason == ENOENT && !folder.empty() && !std::filesystem::is_directory(folder, error))
        return "folder not found: " + folder.string();
    return FilesReasonText(reason);
}

PrintJob *PrintOpenDefault(const char *documentName, PrintResult *failure)
{
    if (documentName == nullptr)
        return nullptr;
    const std::string path = gPrintPathSource(documentName);
    // Written under a name no one can foresee and renamed when whole: the folder may be shared with other users.
    int reason = 0;
    FILE *file = FilesOpenPath(path.c_str(), "wb", &reason);
    if (file == nullptr) {
        if (failure != nullptr)
            *failure = NotWritten(path, OpenFailure(path, reason));
        return nullptr;
    }
    auto *job = new PrintJob;
    job->documentName = documentName;
    job->path = path;
    job->file = file;
    job->surface = cairo_pdf_surface_create_for_stream(WriteToFile, job, kPrintPageWidth * kPointsPerUnit,
                                                       kPrintPageHeight * kPointsPerUnit);
    job->context = cairo_create(job->surface);
    if (cairo_status(job->context) != CAIRO_STATUS_SUCCESS) {
        const std::string reason = CloseJob(job);
        if (failure != nullptr)
            *failure = NotWritten(path, reason);
        delete job;
        return nullptr;
    }
    cairo_scale(job->context, kPointsPerUnit, kPointsPerUnit);
    job->columnUnit = job->pageWidth / 14;
    ApplyFont(job);
    cairo_font_extents_t extents;
    cairo_font_extents(job->context, &extents);
    job->textHeight = static_cast<int32_t>(std::lround(extents.ascent + extents.descent));
    job->externalLeading = static_cast<int32_t>(std::lround(extents.height)) - job->textHeight;
    if (job->externalLeading < 0)
        job->externalLeading = 0;
    return job;
}

/** @return 1 while cairo reports no error on the job */
static int JobGood(PrintJob *job)
{
    return cairo_status(job->context) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_status(job->surface) == CAIRO_STATUS_SUCCESS;
}

int PrintStartDoc(PrintJob *job)
{
    if (job == nullptr)
        return 0;
    if (job->documentOpen)
        PrintEndDoc(job);
    job->documentOpen = 1;
    return JobGood(job);
}

int PrintEndPage(PrintJob *job)
{
    if (job == nullptr || !job->pageOpen)
        return 0;
    cairo_show_page(job->context);
    job->pageOpen = 0;
    job->pagesShown++;
    return JobGood(job);
}

int PrintEndDoc(PrintJob *job)
{
    if (job == nullptr)
        return 0;
    if (job->pageOpen)
        PrintEndPage(job);
    job->documentOpen = 0;
    return JobGood(job);
}

int PrintStartPage(PrintJob *job)
{
    if (job == nullptr)
        return 0;
    if (job->pageOpen)
        PrintEndPage(job);
    job->pageOpen = 1;
    return JobGood(job);
}

int PrintClose(PrintJob *job)
{
    if (job == nullptr)
        return 0;
    const int written = CloseJob(job).empty();
    delete job;
    return written;
}

PrintFont PrintSelectFont(PrintJob *job, const char *face, int32_t weight, int32_t pointSize, uint8_t italic,
                          uint8_t underline, uint8_t strikeOut)
{
    if (job == nullptr)
        return PrintFont{};
    PrintFont previous = job->font;
    job->font.weight = weight;
    job->font.pointSize = pointSize > 0 ? pointSize : 1;
    job->font.italic = italic;
    job->font.underline = underline;
    job->font.strikeOut = strikeOut;
    ApplyFont(job);
    return previous;
}

int32_t PrintLineHeight(PrintJob *job)
{
    if (job == nullptr)
        return 0;
    cairo_font_extents_t extents;
    cairo_font_extents(job->context, &extents);
    return static_cast<int32_t>(std::lround(std::fmax(extents.height, extents.ascent + extents.descent)));
}

int32_t PrintTextWidth(PrintJob *job, const char *text)
{
    if (job == nullptr || text == nullptr)
        return 0;
    cairo_text_extents_t extents;
    cairo_text_extents(job->context, text, &extents);
    return static_cast<int32_t>(std::lround(extents.x_advance));
}

int32_t PrintText(PrintJob *job, int32_t x, int32_t y, int32_t alignment, const char *text)
{
    if (job == nullptr || text == nullptr)
        return 0;
    cairo_font_extents_t font;
    cairo_font_extents(job->context, &font);
    int32_t height = static_cast<int32_t>(std::lround(font.ascent + font.descent));
    if (!job->enabled)
        return height;
    int32_t width = PrintTextWidth(job, text);
    if (x == 0) {
        x = job->pageWidth / 2;
        alignment = 2; // the page's centre always centres the text
    }
    int32_t left = alignment == 0 ? x - width : alignment == 2 ? x - width / 2 : x;
    cairo_t *cr = job->context;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, left, y + font.ascent);
    cairo_show_text(cr, text);
    double rule = std::fmax(1.0, job->font.pointSize * kPrintDotsPerInch / 72.0 / 14.0);
    if (job->font.underline || job->font.strikeOut) {
        cairo_set_line_width(cr, rule);
        if (job->font.underline) {
            cairo_move_to(cr, left, y + font.ascent + 2 * rule);
            cairo_line_to(cr, left + width, y + font.ascent + 2 * rule);
        }
        if (job->font.strikeOut) {
            cairo_move_to(cr, left, y + font.ascent * 0.65);
            cairo_line_to(cr, left + width, y + font.ascent * 0.65);
        }
        cairo_stroke(cr);
    }
    return height;
}

void PrintLine(PrintJob *job, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width)
{
    if (job == nullptr)
        return;
    cairo_t *cr = job->context;
    cairo_save(cr);
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
    cairo_set_line_width(cr, width > 0 ? width : 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

bool PrintDecodeBitmap(const uint8_t *data, size_t size, PrintPicture &out)
{
    if (data == nullptr || size < 2 || size > UINT32_MAX || data[0] != 'B' || data[1] != 'M')
        return false;
    uint32_t *argb = nullptr, width = 0, height = 0;
    D3dxImageInfo info;
    if (D3dxDecodeImage(data, static_cast<uint32_t>(size), &argb, &width, &height, &info) != GFX_OK)
        return false;
    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    out.pixels.assign(argb, argb + static_cast<size_t>(width) * height);
    D3dxFreeImage(argb);
    return true;
}

bool PrintLoadBitmap(const char *file, PrintPicture &out)
{
    FILE *f = file != nullptr ? FilesOpen(file, "rb") : nullptr;
    if (f == nullptr)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < (64u << 20))
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return PrintDecodeBitmap(bytes.data(), bytes.size(), out);
}

void PrintBitmap(PrintJob *job, const char *file, int32_t ignored, int32_t y)
{
    PrintPicture picture;
    if (job == nullptr || !job->enabled || !PrintLoadBitmap(file, picture))
        return;
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return;
    }
    cairo_surface_flush(image);
    uint8_t *dest = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    for (int32_t r = 0; r < picture.height; r++)
        std::memcpy(dest + static_cast<size_t>(r) * stride, &picture.pixels[static_cast<size_t>(r) * picture.width],
                    static_cast<size_t>(picture.width) * 4);
    cairo_surface_mark_dirty(image);
    // Sized as on a screen: the page has more dots to the inch.
    double scale = static_cast<double>(kPrintDotsPerInch) / kPrintScreenDotsPerInch;
    int32_t stretched = static_cast<int32_t>(scale * picture.width);
    int32_t left = job->pageWidth / 2 - stretched / 2;
    cairo_t *cr = job->context;
    cairo_save(cr);
    cairo_translate(cr, left, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

void PrintSetEnabled(PrintJob *job, uint8_t enabled)
{
    if (job != nullptr)
        job->enabled = enabled;
}
