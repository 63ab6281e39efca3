/** @file pdf_check.h Reading printed PDFs back in tests through poppler's command-line tools. */
#pragma once

#include <cstdio>
#include <string>

/** @return what a command printed */
inline std::string RunCommand(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

/** The box pdftotext -bbox gives a word, in PDF points; empty when the word is missing. */
struct WordBox {
    double xMin = -1, yMin = -1, xMax = -1, yMax = -1;
};

inline WordBox FindWord(const std::string &pdf, const std::string &word)
{
    std::string html = RunCommand("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    size_t at = html.find(">" + word + "<");
    WordBox box;
    if (at == std::string::npos) return box;
    size_t start = html.rfind("<word", at);
    std::sscanf(html.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &box.xMin, &box.yMin,
                &box.xMax, &box.yMax);
    return box;
}

