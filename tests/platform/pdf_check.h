/** @file pdf_check.h Reading printed PDFs back in tests through poppler's command-line tools. */
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

/** @return what a command printed */
inline std::string RunCommand(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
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
    if (at == std::string::npos)
        return box;
    size_t start = html.rfind("<word", at);
    std::sscanf(html.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &box.xMin, &box.yMin,
                &box.xMax, &box.yMax);
    return box;
}

/** The first page of a PDF as RGB pixels, rows from the top. */
struct PdfPage {
    int width = 0, height = 0;   ///< pixels; 0 when the page could not be read
    std::vector<uint8_t> pixels; ///< R, G, B bytes
    const uint8_t *At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};

/** Rasterises the first page of a PDF at a resolution through pdftoppm, into a file beside the stem. */
inline PdfPage RenderPdfPage(const std::string &pdf, int dotsPerInch, const std::string &stem)
{
    RunCommand("pdftoppm -r " + std::to_string(dotsPerInch) + " -singlefile '" + pdf + "' '" + stem + "'");
    std::ifstream in(stem + ".ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    in.get();
    PdfPage page;
    if (magic != "P6" || width <= 0 || height <= 0)
        return page;
    page.pixels.resize(static_cast<size_t>(width) * height * 3);
    in.read(reinterpret_cast<char *>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size()));
    if (!in)
        return PdfPage{};
    page.width = width;
    page.height = height;
    return page;
}
