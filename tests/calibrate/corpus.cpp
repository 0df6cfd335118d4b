/*
 * Records calibrate calls with their outcomes, stores them as gzip-compressed text, and replays
 * them to compare. run makes one call with stdout redirected into a temporary file and the
 * coefficient array preset to a marker, and collects the result, status, coefficient bit patterns
 * and printed report. writeRecord and writeCorpus store every double as its 16-digit hexadecimal
 * bit pattern, so readCorpus and Reader get back exactly the same values. difference checks
 * result, status, coefficients and report in that order, names the first mismatch, and returns an
 * empty string when nothing differs.
 */
#include "corpus.h"

#include "calibrate/calibrate_curve.h"

#include <zlib.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace corpus {

namespace {

// No fit produces this value, so a coefficient array the call left untouched keeps it.
constexpr double kUntouched = -7.25e300;

// Sends the standard output to a temporary file while the call runs and gives back what it printed.
class StdoutCapture {
public:
    // stdout is flushed before the redirect, so earlier buffered output still goes to the old
    // target. saved_ keeps the original descriptor so the destructor can restore it.
    StdoutCapture() : file_(std::tmpfile())
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(fileno(file_), STDOUT_FILENO);
    }
    ~StdoutCapture()
    {
        // This flush moves anything still buffered into the temporary file before stdout is
        // pointed back. std::fclose then closes the file, and a tmpfile is removed when it is
        // closed.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        std::fclose(file_);
    }

    // Flushes first because printf output may still be buffered. pread reads from offset 0 without
    // moving the file offset that the redirected stdout shares, so later prints still append. A
    // return of 0 (end of file) or a negative value (error) ends the loop.
    std::string text()
    {
        std::fflush(stdout);
        std::string out;
        char buffer[65536];
        off_t offset = 0;
        for (;;) {
            const ssize_t got = pread(fileno(file_), buffer, sizeof buffer, offset);
            if (got <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(got));
            offset += got;
        }
        return out;
    }

private:
    std::FILE* file_;
    int saved_ = -1;
};

// Writes the bit pattern as 16 zero-padded lowercase hexadecimal digits, and the buffer of 20
// holds them plus the terminator. NaN payloads and the sign of zero survive the round trip.
std::string bitsText(double value)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, std::bit_cast<std::uint64_t>(value));
    return text;
}

// Reads the text fields of a corpus one by one.
class Reader {
public:
    explicit Reader(std::string text) : text_(std::move(text)) {}

    bool atEnd()
    {
        skipSpace();
        return pos_ >= text_.size();
    }

    // Skips whitespace and takes everything up to the next whitespace. It returns false only when
    // the text has run out.
    bool word(std::string& out)
    {
        skipSpace();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        out = text_.substr(start, pos_ - start);
        return !out.empty();
    }

    bool keyword(const char* expected)
    {
        std::string w;
        return word(w) && w == expected;
    }

    bool integer(std::int64_t& out)
    {
        std::string w;
        if (!word(w))
            return false;
        char* end = nullptr;
        out = std::strtoll(w.c_str(), &end, 10);
        // The whole word must parse, so "12x" is refused.
        return *end == '\0';
    }

    bool bits(std::uint64_t& out)
    {
        std::string w;
        // Only a word of exactly 16 hexadecimal digits is accepted as a bit pattern.
        if (!word(w) || w.size() != 16)
            return false;
        char* end = nullptr;
        out = std::strtoull(w.c_str(), &end, 16);
        return *end == '\0';
    }

    bool number(double& out)
    {
        std::uint64_t b = 0;
        if (!bits(b))
            return false;
        out = std::bit_cast<double>(b);
        return true;
    }

    // The raw bytes follow their length after exactly one newline.
    bool raw(std::size_t length, std::string& out)
    {
        // The report can hold any bytes, spaces and newlines included, so it is read by its length
        // rather than as a word. For "report 5\nabcde" it gives "abcde". The newline that
        // writeRecord puts after the bytes is skipped by the next skipSpace.
        if (pos_ >= text_.size() || text_[pos_] != '\n' || text_.size() - pos_ - 1 < length)
            return false;
        out = text_.substr(pos_ + 1, length);
        pos_ += 1 + length;
        return true;
    }

private:
    void skipSpace()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    std::string text_;
    std::size_t pos_ = 0;
};

// The layout is: "call m tol n", then n lines of Min Max Ref, then "outcome result status count"
// followed by count bit words, then "report length" and the raw bytes. A negative n is refused
// before the resize.
bool readRecord(Reader& in, Record& record)
{
    std::int64_t m = 0;
    std::int64_t n = 0;
    if (!in.keyword("call") || !in.integer(m) || !in.number(record.call.tol) || !in.integer(n) || n < 0)
        return false;
    record.call.m = static_cast<std::int32_t>(m);
    record.call.points.resize(static_cast<std::size_t>(n));
    for (TClbrPoint& p : record.call.points) {
        if (!in.number(p.Min) || !in.number(p.Max) || !in.number(p.Ref))
            return false;
    }
    std::int64_t result = 0;
    std::int64_t status = 0;
    std::int64_t coefCount = 0;
    if (!in.keyword("outcome") || !in.integer(result) || !in.integer(status) || !in.integer(coefCount)
        || coefCount < 0)
        return false;
    record.outcome.result = static_cast<std::int32_t>(result);
    record.outcome.status = static_cast<std::int32_t>(status);
    record.outcome.coefBits.resize(static_cast<std::size_t>(coefCount));
    for (std::uint64_t& b : record.outcome.coefBits) {
        if (!in.bits(b))
            return false;
    }
    std::int64_t length = 0;
    return in.keyword("report") && in.integer(length) && length >= 0
        && in.raw(static_cast<std::size_t>(length), record.outcome.report);
}

// Mirrors readRecord field by field; a record written here reads back equal.
void writeRecord(std::ostringstream& out, const Record& record)
{
    const Call& call = record.call;
    out << "call " << call.m << ' ' << bitsText(call.tol) << ' ' << call.points.size() << '\n';
    for (const TClbrPoint& p : call.points)
        out << bitsText(p.Min) << ' ' << bitsText(p.Max) << ' ' << bitsText(p.Ref) << '\n';
    const Outcome& o = record.outcome;
    out << "outcome " << o.result << ' ' << o.status << ' ' << o.coefBits.size();
    for (std::uint64_t b : o.coefBits)
        out << ' ' << bitsText(std::bit_cast<double>(b));
    out << "\nreport " << o.report.size() << '\n' << o.report << '\n';
}

// The line where two texts first differ, for a failure message that can be read.
std::string firstDifferentLine(const std::string& expected, const std::string& actual)
{
    std::istringstream a(expected);
    std::istringstream b(actual);
    std::string lineA;
    std::string lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        // Both texts ended without a differing line, so they differ only in line ends, for example
        // "a\n" against "a".
        if (!moreA && !moreB)
            return "report differs in its line ends";
        if (!moreA || !moreB || lineA != lineB) {
            return "report line " + std::to_string(line) + ": expected \"" + (moreA ? lineA : "<end>")
                + "\", got \"" + (moreB ? lineB : "<end>") + "\"";
        }
    }
}

} // namespace

Outcome run(const Call& call)
{
    Outcome outcome;
    // The size max(m, 0) gives an empty array for a negative m. kUntouched marks every coefficient
    // the call leaves alone.
    std::vector<double> coef(static_cast<std::size_t>(std::max(call.m, 0)), kUntouched);
    StdoutCapture capture;
    outcome.result = clbr::calibrateCurve(static_cast<std::int32_t>(call.points.size()), call.points.data(), call.m,
                                          coef.data(), call.tol, &outcome.status);
    // Read while the capture is still active, that is, before its destructor restores stdout.
    outcome.report = capture.text();
    for (double c : coef)
        outcome.coefBits.push_back(std::bit_cast<std::uint64_t>(c));
    return outcome;
}

std::vector<Record> readCorpus(const std::string& path, std::string& error)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return {};
    }
    std::string text;
    char buffer[1 << 16];
    int got = 0;
    // gzread returns 0 at the end of the data and a negative value on an error. Only the error
    // case is reported.
    while ((got = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    const bool readFailed = got < 0;
    gzclose(file);
    if (readFailed) {
        error = "cannot decompress " + path;
        return {};
    }
    Reader in(std::move(text));
    std::vector<Record> records;
    while (!in.atEnd()) {
        Record record;
        // One malformed record discards all records read so far. The error names the index of that
        // record.
        if (!readRecord(in, record)) {
            error = "record " + std::to_string(records.size()) + " of " + path + " is malformed";
            return {};
        }
        records.push_back(std::move(record));
    }
    return records;
}

bool writeCorpus(const std::string& path, const std::vector<Record>& records, std::string& error)
{
    std::ostringstream out;
    for (const Record& record : records)
        writeRecord(out, record);
    const std::string text = out.str();
    gzFile file = gzopen(path.c_str(), "wb9");
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    // The whole text is written in one call. gzclose flushes the compressed data, so its failure
    // is reported as a write failure too.
    const bool written = gzwrite(file, text.data(), static_cast<unsigned>(text.size())) == static_cast<int>(text.size());
    if (gzclose(file) != Z_OK || !written) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string difference(const Outcome& expected, const Outcome& actual)
{
    // Result and status come before the coefficients and the report, so the message names the
    // first field that differs.
    if (expected.result != actual.result)
        return "result " + std::to_string(actual.result) + " instead of " + std::to_string(expected.result);
    if (expected.status != actual.status)
        return "status " + std::to_string(actual.status) + " instead of " + std::to_string(expected.status);
    if (expected.coefBits != actual.coefBits) {
        for (std::size_t i = 0; i < expected.coefBits.size() && i < actual.coefBits.size(); ++i) {
            if (expected.coefBits[i] != actual.coefBits[i]) {
                return "c[" + std::to_string(i) + "] has bits " + bitsText(std::bit_cast<double>(actual.coefBits[i]))
                    + " instead of " + bitsText(std::bit_cast<double>(expected.coefBits[i]));
            }
        }
        // The shared prefix matched bit for bit, so only the number of coefficients differs.
        return "coefficient count differs";
    }
    if (expected.report != actual.report)
        return firstDifferentLine(expected.report, actual.report);
    return {};
}

} // namespace corpus
