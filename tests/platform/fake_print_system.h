/** @file fake_print_system.h Fake lpstat and lp programs put first on PATH while a test prints, so that no test
 *  reaches a real printer, and the outcomes a user is told about, each with the print system that gives it. */
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/print/plat_print.h"

/** Gives the outcome of a PDF on its way to the print system to its report, polling as the frame loop does; a
 *  sending that has not ended within its two answer times and 4 s more fails the test.
 *  @param answerMs the answer time in force (PrintSetAnswerTime) */
inline void FinishPrintSending(unsigned answerMs = kPrintAnswerTimeMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * answerMs + 4000);
    while (PrintSendingNow() && std::chrono::steady_clock::now() < until) {
        PrintPoll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(PrintSendingNow(), 0) << "the print system's outcome never came";
    PrintStopSending();
}

/** What the fake print system answers. The defaults are a running print service with no printer set up. */
struct FakePrinter {
    const char *scheduler = "scheduler is running";                                         ///< lpstat -r
    const char *destination = "no system default destination";                              ///< lpstat -d
    const char *status = "printer Office is idle.  enabled since Tue Dec 15 21:20:38 2026"; ///< lpstat -p NAME
    int lpStatus = 0;                                                                       ///< lp's exit status
    const char *lpError = ""; ///< what lp writes to its standard error
    bool installed = true;    ///< false: neither program is on PATH
    const char *hangs = "";   ///< "-r", "-d" or "-p": that lpstat never answers; "lp": lp never answers
    const char *crashes = ""; ///< "-r", "-d" or "-p": that lpstat is ended by a signal; "lp": lp is
    int slowMs = 0;           ///< lpstat -d and lp each take this long before they answer
};

/** The fake programs in FOLDER/bin, first on PATH (alone on it when the print system is not installed) until the
 *  object goes, which first waits for the outcome of a PDF on its way. lp keeps its arguments, one a line, in
 *  FOLDER/lp-args and a copy of the file in FOLDER/printed.pdf. A program that never answers waits on a child of
 *  its own, as a script does, so that ending it alone would leave its answer pipe open. */
class FakePrintSystem {
public:
    FakePrintSystem(const std::filesystem::path &folder, const FakePrinter &printer = FakePrinter())
        : bin_(folder / "bin")
    {
        std::filesystem::create_directories(bin_);
        const char *path = std::getenv("PATH");
        saved_ = path ? path : "";
        if (!printer.installed) {
            std::filesystem::remove(bin_ / "lpstat");
            std::filesystem::remove(bin_ / "lp");
            setenv("PATH", bin_.c_str(), 1);
            return;
        }
        const std::string hang = "sleep 600\n", crash = "kill -SEGV $$\n";
        const std::string slow = printer.slowMs > 0 ? "sleep " + std::to_string(printer.slowMs / 1000.0) + "\n" : "";
        const std::string lpStart = (std::string(printer.hangs) == "lp" ? hang : "") +
                                    (std::string(printer.crashes) == "lp" ? crash : "") + slow;
        Script("lpstat", "[ \"$1\" = '" + std::string(printer.hangs) + "' ] && " + hang + "[ \"$1\" = '" +
                             printer.crashes + "' ] && " + crash + "[ \"$1\" = '-d' ] && " +
                             (slow.empty() ? std::string("true\n") : slow) + "case \"$1\" in\n-r) printf '%s\\n' '" +
                             std::string(printer.scheduler) + "' ;;\n-d) printf '%s\\n' '" + printer.destination +
                             "' ;;\n-p) printf '%s\\n' '" + printer.status + "' ;;\nesac\n");
        Script("lp", lpStart + "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + (folder / "lp-args").string() +
                         "'\nfor a in \"$@\"; do last=$a; done\ncp -- \"$last\" '" + (folder / "printed.pdf").string() +
                         "'\nprintf '%s' '" + printer.lpError + "' >&2\nexit " + std::to_string(printer.lpStatus) +
                         "\n");
        setenv("PATH", (bin_.string() + ":" + saved_).c_str(), 1);
    }
    ~FakePrintSystem()
    {
        FinishPrintSending();
        setenv("PATH", saved_.c_str(), 1);
    }
    FakePrintSystem(const FakePrintSystem &) = delete;
    FakePrintSystem &operator=(const FakePrintSystem &) = delete;

private:
    void Script(const char *name, const std::string &body)
    {
        std::filesystem::path file = bin_ / name;
        std::ofstream(file) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    std::filesystem::path bin_;
    std::string saved_;
};

/** A print system and what the user is then told: %s stands for the PDF's file name, %F for its folder. */
struct PrintOutcomeCase {
    const char *name;    ///< the case
    FakePrinter printer; ///< the print system
    const char *text;    ///< the message shown
    const char *logged;  ///< words of the print system's own the log must give; null when nothing failed
};

inline const PrintOutcomeCase kPrintOutcomeCases[] = {
    {"printed",
     {.destination = "system default destination: Office"},
     "PRINTED OK: Office\nPDF written: %s in %F",
     nullptr},
    {"no printer set up", {}, "PDF WRITTEN: %s (no default printer)\nin %F", "no system default destination"},
    {"no print system installed",
     {.installed = false},
     "PDF WRITTEN: %s (no print system)\nin %F",
     "lpstat could not be run"},
    {"print service stopped",
     {.scheduler = "scheduler is not running", .destination = "no system default destination"},
     "PRINT FAILED: the printer could not be reached (print service stopped)\nPDF written: %s in %F",
     "scheduler is not running"},
    {"printer paused",
     {.destination = "system default destination: Office",
      .status = "printer Office disabled since Tue Dec 15 21:20:46 2026 -\n\tPaused"},
     "PRINT WAITING: the printer Office is paused\nPDF written: %s in %F",
     "printer Office disabled since"},
    {"printer refusing",
     {.destination = "system default destination: Office",
      .lpStatus = 1,
      .lpError = "lp: Destination \"Office\" is not accepting jobs."},
     "PRINT FAILED: the printer refused it: Office\nPDF written: %s in %F",
     "is not accepting jobs"},
    // A print service stopped by a signal still answers lpstat -r from its socket; what asks it more waits.
    {"print service not answering",
     {.hangs = "-d"},
     "PRINT FAILED: the print service did not answer\nPDF written: %s in %F",
     "lpstat -d gave no answer within"},
    // An lp that is late may have handed the job over before it was stopped.
    {"printer not answering",
     {.destination = "system default destination: Office", .hangs = "lp"},
     "PRINT SENT: the print service did not answer in time; the job may still print\nPDF written: %s in %F",
     "lp gave no answer within"},
    {"print service crashing",
     {.crashes = "-d"},
     "PRINT FAILED: the print service stopped unexpectedly\nPDF written: %s in %F",
     "lpstat -d was ended by a signal"},
    {"lp crashing",
     {.destination = "system default destination: Office", .crashes = "lp"},
     "PRINT FAILED: the print service stopped unexpectedly\nPDF written: %s in %F",
     "lp was ended by a signal"},
    // Outside words with a terminal's escapes, a bell and bytes of no text: shown and logged with each as "?".
    {"printer name with control bytes",
     {.destination = "system default destination: fake\x1b]0;pwned\x07"},
     "PDF WRITTEN: %s (printer name not printable)\nin %F",
     "name holds control characters: fake?]0;pwned?"},
    {"answer with control bytes",
     {.destination = "system default destination: Office",
      .lpStatus = 1,
      .lpError = "lp: \x1b]0;pwned\x07\x1b[2J\r\nnot \xff\xfe accepting\x7f"},
     "PRINT FAILED: the printer refused it: Office\nPDF written: %s in %F",
     "lp: ?]0;pwned??[2J not ?? accepting?"},
};

/** @return the first byte of text that could move a terminal's cursor, retitle it or garble what it shows (any
 *  control byte but the line break, DEL, and any byte of no character); 0 when there is none */
inline unsigned char FirstControlByte(const std::string &text)
{
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n') || c >= 0x7F)
            return c;
    return 0;
}

/** @return a message with %s replaced by a PDF's file name and %F by its folder */
inline std::string PrintMessageFor(const char *text, const std::filesystem::path &pdf)
{
    std::string out = text;
    if (size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, pdf.filename().string());
    if (size_t at = out.find("%F"); at != std::string::npos)
        out.replace(at, 2, pdf.parent_path().string());
    return out;
}

/** @return what print() wrote to standard error, where the log goes */
template <class Print>
std::string LoggedBy(Print print)
{
    testing::internal::CaptureStderr();
    print();
    return testing::internal::GetCapturedStderr();
}

/** Prints once under each print system of kPrintOutcomeCases, the answer time cut short where a program never
 *  answers. print() prints; message() is what the user is shown once the print system's outcome is in. Each message
 *  must be the case's, naming the PDF, and the PDF must be written. With checkLog, every outcome but a printed one
 *  must be logged with the PDF's path and the print system's words. */
template <class Print, class Message>
void ExpectEveryPrintOutcomeSaid(const std::filesystem::path &folder, const std::filesystem::path &pdf, Print print,
                                 Message message, bool checkLog)
{
    // The cases whose print system answers wait as long as it takes: their programs end as they answer, however
    // slowly a busy machine starts them. The cases with a program that never answers wait a short answer time,
    // so that they end soon, yet four times the longest whole run of those that answered, so that the programs
    // before the silent one have answered in it on this machine as it is now.
    unsigned slowestRunMs = 0;
    for (const PrintOutcomeCase &c : kPrintOutcomeCases) {
        std::filesystem::remove(pdf);
        std::string log;
        const bool silent = c.printer.hangs[0] != 0;
        const unsigned answerMs = silent ? std::max(3000u, 4 * slowestRunMs) : 120000u;
        PrintSetAnswerTime(answerMs);
        const auto start = std::chrono::steady_clock::now();
        {
            FakePrintSystem fake(folder, c.printer);
            log = LoggedBy([&] {
                print();
                FinishPrintSending(answerMs);
            });
        }
        const auto took = std::chrono::steady_clock::now() - start;
        if (!silent)
            slowestRunMs = std::max(
                slowestRunMs,
                static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        PrintSetAnswerTime(0);
        EXPECT_EQ(std::string(message()), PrintMessageFor(c.text, pdf)) << c.name;
        EXPECT_TRUE(std::filesystem::exists(pdf)) << c.name;
        if (checkLog && c.logged != nullptr) {
            EXPECT_NE(log.find(pdf.string()), std::string::npos) << c.name << ": " << log;
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
            EXPECT_EQ(FirstControlByte(log), 0) << c.name << ": " << log;
        }
    }
}

/** A way the PDF cannot be written: what is put in the way of it, and the reason then given. */
struct UnwritablePdfCase {
    const char *name;                                   ///< the case
    void (*obstruct)(const std::filesystem::path &pdf); ///< puts the obstacle in place
    const char *reason;                                 ///< the system's words for it
};

/** The file size limit in force before a case lowered it. */
inline rlimit gUnwritableSizeLimit;

inline const UnwritablePdfCase kUnwritablePdfCases[] = {
    // A disc that fills up: the file size limit fails writes part way as a full disc does.
    {"full disc",
     [](const std::filesystem::path &) {
         signal(SIGXFSZ, SIG_IGN);
         rlimit small = gUnwritableSizeLimit;
         small.rlim_cur = 1024;
         setrlimit(RLIMIT_FSIZE, &small);
     },
     "File too large"},
    {"name taken by a folder",
     [](const std::filesystem::path &pdf) {
         std::filesystem::remove(pdf);
         std::filesystem::create_directory(pdf);
     },
     "not a regular file"},
    {"folder not writable",
     [](const std::filesystem::path &pdf) {
         std::filesystem::permissions(pdf.parent_path(),
                                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
     },
     "Permission denied"},
};

/** Prints once for each way the PDF cannot be written, with an earlier PDF of that name in place. The message must
 *  give the reason and name the PDF, and the earlier PDF must stay as it was; with checkLog the log must give the
 *  reason and the PDF's path. A folder without write permission stops only a user who is not root, so that case
 *  is left out for root. */
template <class Print, class Message>
void ExpectUnwritablePdfSaid(const std::filesystem::path &folder, const std::filesystem::path &pdf, Print print,
                             Message message, bool checkLog)
{
    namespace fs = std::filesystem;
    for (const UnwritablePdfCase &c : kUnwritablePdfCases) {
        if (std::string(c.reason) == "Permission denied" && geteuid() == 0)
            continue;
        std::ofstream(pdf, std::ios::binary) << "an earlier print";
        const bool folderAtName = std::string(c.reason) == "not a regular file";
        std::string log;
        {
            FakePrintSystem fake(folder / "fake");
            getrlimit(RLIMIT_FSIZE, &gUnwritableSizeLimit);
            c.obstruct(pdf);
            log = LoggedBy(print);
            setrlimit(RLIMIT_FSIZE, &gUnwritableSizeLimit);
        }
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(std::string(message()),
                  std::string("PRINT FAILED: ") + c.reason + "\nPDF not written: " + pdf.filename().string())
            << c.name;
        if (folderAtName) {
            EXPECT_TRUE(fs::is_directory(pdf)) << c.name;
            fs::remove(pdf);
        } else {
            char kept[32] = {};
            std::ifstream(pdf, std::ios::binary).read(kept, sizeof kept - 1);
            EXPECT_STREQ(kept, "an earlier print") << c.name;
        }
        for (const auto &entry : fs::directory_iterator(folder))
            EXPECT_NE(entry.path().extension(), ".tmp") << c.name << ": left behind: " << entry.path();
        if (checkLog) {
            EXPECT_NE(log.find(pdf.string()), std::string::npos) << c.name << ": " << log;
            EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << ": " << log;
        }
    }
}
