/** @file plat_print.h Print jobs drawn onto a PDF document.
 *
 * A job is one PDF file, A4 landscape, whose unit is a pixel of a 300 dots-per-inch
 * printer: the page is 3508 x 2480 units. The file is written under a temporary name
 * and takes its own name only when the whole document was written, so a failed print
 * leaves no partial PDF behind and an earlier PDF of that name as it was. Text is set in
 * Liberation Sans (found through fontconfig), which has the widths of the face the print
 * layout was measured in.
 *
 * Where a printer is set up (the print system names a default destination), the finished
 * PDF also goes to that printer; without one the PDF beside the layouts is the print. A
 * print system whose service is stopped cannot say whether a printer is set up, so that
 * is told as a print that did not reach its printer rather than as a PDF-only print. A
 * print service that is stopped by a signal still says it runs but answers nothing more:
 * the print system's programs therefore run within a time limit, and off the caller's
 * thread where the caller draws frames (PrintSendLater).
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

constexpr int32_t kPrintPageWidth = 3508;             ///< A4 landscape at 300 dots per inch
constexpr int32_t kPrintPageHeight = 2480;            ///< A4 landscape at 300 dots per inch
constexpr int32_t kPrintDotsPerInch = 300;            ///< the page's unit
constexpr int32_t kPrintScreenDotsPerInch = 96;       ///< the screen a bitmap is sized for
constexpr const char *kPrintFace = "Liberation Sans"; ///< every print font

/** The font a job draws with. */
struct PrintFont {
    int32_t weight = 400;   ///< 100 to 900; 600 and above is bold
    int32_t pointSize = 10; ///< size in points
    uint8_t italic = 0;     ///< slanted
    uint8_t underline = 0;  ///< a rule under the text
    uint8_t strikeOut = 0;  ///< a rule through the text
};

/** One print run. */
struct PrintJob {
    cairo_surface_t *surface = nullptr;    ///< the PDF document
    cairo_t *context = nullptr;            ///< drawing onto it, scaled to page units
    int32_t pageWidth = kPrintPageWidth;   ///< units across
    int32_t pageHeight = kPrintPageHeight; ///< units down
    int32_t textHeight = 0;                ///< ascent + descent of the font current at open
    int32_t externalLeading = 0;           ///< extra space between lines of that font
    int32_t documentOpen = 0;              ///< 1 between StartDoc and EndDoc
    int32_t pageOpen = 0;                  ///< 1 between StartPage and EndPage
    int32_t columnUnit = 0;                ///< page width / 14
    uint8_t enabled = 1;                   ///< 0: text is measured only, bitmaps are skipped
    int32_t pagesShown = 0;                ///< pages ended so far
    PrintFont font;                        ///< the current font
    std::string documentName;              ///< the document's name
    std::string path;                      ///< the PDF's final name
    FILE *file = nullptr;                  ///< the PDF under its temporary name until closed (FilesOpenPath)
    int writeError = 0;                    ///< errno of the first write that failed; 0 while none has
};

struct PrintResult;

/** Gives the full path of the PDF for a document name. */
using PrintPathSource = std::string (*)(const char *documentName);

/** Sets where PrintOpenDefault writes; by default "<document name>.pdf" in the working folder. */
void PrintSetPathSource(PrintPathSource source);

/**
 * Opens a job writing the document's PDF.
 * @param documentName the document's name
 * @param failure when given, filled with the outcome and its reason when the file cannot be made
 * @return the job, or null when the file cannot be made
 */
PrintJob *PrintOpenDefault(const char *documentName, PrintResult *failure = nullptr);

/** Starts the document (ending an open one first). @return 1 */
int PrintStartDoc(PrintJob *job);

/** Ends the document, ending an open page first. @return 1 when the document is still good */
int PrintEndDoc(PrintJob *job);

/** Starts a page (ending an open one first). @return 1 */
int PrintStartPage(PrintJob *job);

/** Ends the page. @return 1 when the document is still good */
int PrintEndPage(PrintJob *job);

/**
 * Ends an open page and document, finishes the PDF and frees the job. The PDF takes its
 * name only when it was written whole; otherwise nothing is left behind.
 * @param job a job, or null (ignored)
 * @return 1 when the PDF was written
 */
int PrintClose(PrintJob *job);

/** How a print run ended. */
enum PrintOutcome : int32_t {
    PRINT_NOT_WRITTEN = 0,    ///< the PDF could not be made; nothing went to a printer
    PRINT_NO_DEFAULT_PRINTER, ///< the print service runs but names no default printer: the PDF is the print
    PRINT_NO_PRINT_SYSTEM,    ///< no print system is installed: the PDF is the print
    PRINT_PRINTED,            ///< the default printer took the PDF
    PRINT_WAITING,            ///< the default printer took it, but it is paused: the job waits in its queue
    PRINT_REFUSED,            ///< the default printer refused the job
    PRINT_UNREACHABLE,        ///< the print service is not running: nothing reached a printer
    PRINT_NO_ANSWER,          ///< the print service did not answer in time; its program was stopped
    PRINT_SENDING,            ///< the PDF is written and on its way to the print system
    PRINT_UNCONFIRMED,        ///< lp did not answer in time and was stopped: it may have handed the job over
    PRINT_SERVICE_FAILED,     ///< a program of the print system was ended by a signal (it crashed)
    PRINT_BAD_PRINTER_NAME,   ///< the default printer's name holds control characters: the PDF is the print
};

/** How a print run ended, with what the user and the log are told about it. */
struct PrintResult {
    PrintOutcome outcome = PRINT_NOT_WRITTEN; ///< what became of it
    std::string file;                         ///< the PDF's file name, without its folder
    std::string path;                         ///< the PDF's full path
    std::string printer; ///< the default printer as it is shown; empty when none is set up or the service is down
    std::string reason;  ///< why it failed or waits, in the system's or the print system's own words, as shown
};

/** How long the print system has, by default, to answer: the questions before a PDF is sent share this time, and
 *  the sending (lp and the question after it) has as much again. */
constexpr unsigned kPrintAnswerTimeMs = 8000;

/** Sets how long the print system has to answer a print run; 0 puts the default back. */
void PrintSetAnswerTime(unsigned milliseconds);

/**
 * Closes the job as PrintClose does. @return PRINT_SENDING with the PDF's names when the PDF was written, else
 * PRINT_NOT_WRITTEN with the reason. A null job gives PRINT_NOT_WRITTEN.
 */
PrintResult PrintWritePdf(PrintJob *job);

/**
 * Sends a written PDF (PRINT_SENDING) to the default printer and sets the outcome: asks the print system whether
 * its service runs (lpstat -r) and which printer is the default (lpstat -d), sends the PDF to that printer (lp)
 * and asks whether the printer is paused (lpstat -p). Without a print system, or with no default printer, the PDF
 * is the print; so it is when the printer's name holds control characters (PRINT_BAD_PRINTER_NAME). The answers
 * and the printer's name are kept as they are shown and logged (PlatShownText). A print system that does not answer
 * within the answer time has its program killed and gives PRINT_NO_ANSWER (PRINT_UNCONFIRMED when it was lp, which may
 * have taken the job); so does a set stop flag. A program ended by a signal gives PRINT_SERVICE_FAILED. Any thread may
 * call it.
 */
void PrintSendToDefaultPrinter(PrintResult &result, const std::atomic<int> *stop = nullptr);

/** Writes the PDF (PrintWritePdf) and, when it was written, sends it (PrintSendToDefaultPrinter) before returning. */
PrintResult PrintFinish(PrintJob *job);

/** Called on the sending thread's owner with the outcome of a PDF sent by PrintSendLater. */
using PrintReport = void (*)(const PrintResult &result);

/**
 * Sends a written PDF to the default printer on a thread of its own, so that a print service that does not answer
 * never holds the caller. PrintPoll, called on the caller's thread, gives the outcome to report once the print
 * system has answered or its time is up. One PDF is on its way at a time.
 * @return 1 when sending started; 0 while an earlier PDF is still on its way (nothing is sent)
 */
int PrintSendLater(const PrintResult &written, PrintReport report);

/** @return 1 while a PDF sent by PrintSendLater is on its way; written, when given, receives it as it was given */
int PrintSendingNow(PrintResult *written = nullptr);

/** Gives a finished sending's outcome to its report; the frame loop calls it every frame. */
void PrintPoll();

/** Ends a sending at once, killing the print system's program, without reporting; at shutdown. */
void PrintStopSending();

/** @return the folder of a PDF's path as the user is told it: whole, the home folder written "~" */
std::string PrintFolderShown(const std::string &path);

/**
 * The message that tells the user how a print run ended: the outcome (and its reason) on the first line and the
 * PDF and its folder on the second; or, when no printer was used, the PDF and why it is the print on the first and
 * its folder on the second. Lines are separated by '\n'.
 */
std::string PrintResultText(const PrintResult &result);

/** @return a line for the log: what became of the PDF (its path), with the print system's words where it failed,
 *  waits or gave no printer; "" while it is being sent */
std::string PrintResultLog(const PrintResult &result);

/**
 * @return the default printer the print system names in lpstat -d's answer, or an empty
 *         string when it names none.
 */
std::string PrintDefaultPrinterFrom(const char *lpstatOutput);

/**
 * Selects the font for the following text.
 * @param face the face asked for; every face is set in kPrintFace
 * @return the font it replaced
 */
PrintFont PrintSelectFont(PrintJob *job, const char *face, int32_t weight, int32_t pointSize, uint8_t italic,
                          uint8_t underline, uint8_t strikeOut);

/**
 * Prints one line of text with its top at y. An x of exactly 0 means the centre of the page.
 * @param alignment 0 ends the text at x, 2 centres it on x, any other value starts it at x
 * @return the text's height (ascent + descent of the font)
 */
int32_t PrintText(PrintJob *job, int32_t x, int32_t y, int32_t alignment, const char *text);

/** @return how far the text reaches across in the current font, page units */
int32_t PrintTextWidth(PrintJob *job, const char *text);

/** @return the current font's line: its height and external leading */
int32_t PrintLineHeight(PrintJob *job);

/**
 * Draws a solid line with round ends, as a printer's solid pen does, so that lines which meet at their ends join
 * without a notch.
 * @param colour 0x00BBGGRR
 * @param width the pen width in units
 */
void PrintLine(PrintJob *job, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width);

/** A picture read from a BMP file, as 0xAARRGGBB rows from the top. */
struct PrintPicture {
    int32_t width = 0;            ///< pixels across
    int32_t height = 0;           ///< pixels down
    std::vector<uint32_t> pixels; ///< width x height
};

/**
 * Reads a BMP file held in memory through the texture layer's decoder.
 * @return true when the picture was read
 */
bool PrintDecodeBitmap(const uint8_t *data, size_t size, PrintPicture &out);

/** Reads a BMP file. @return true when it loaded */
bool PrintLoadBitmap(const char *file, PrintPicture &out);

/**
 * Prints a BMP file centred across the page with its top at y, scaled from screen to page dots.
 * @param ignored kept for the callers' sake
 */
void PrintBitmap(PrintJob *job, const char *file, int32_t ignored, int32_t y);

/** Turns printing on or off; while off, text is measured only. */
void PrintSetEnabled(PrintJob *job, uint8_t enabled);
