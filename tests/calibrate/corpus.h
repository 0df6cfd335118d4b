#pragma once
// Recorded calibrate calls: the inputs and every bit of what the library answered, kept in a
// gzip-compressed text file so that any change to the fitting code can be checked against them.
#include "calibrate/calibrate_api.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corpus {

struct Call {
    std::vector<TClbrPoint> points;
    std::int32_t m = 0;
    double tol = 0.0;
};

struct Outcome {
    std::int32_t result = 0;
    std::int32_t status = 0;
    std::vector<std::uint64_t> coefBits; // the coefficient array after the call, bit for bit
    std::string report;                  // what the call printed

    bool operator==(const Outcome&) const = default;
};

struct Record {
    Call call;
    Outcome outcome;
};

// Runs one call the way the dialogs do, the coefficient array filled beforehand with a value no
// fit produces so that an untouched array shows.
Outcome run(const Call& call);

// Every record of a corpus file; empty with error set when it cannot be read.
std::vector<Record> readCorpus(const std::string& path, std::string& error);

// False with error set when the file cannot be written.
bool writeCorpus(const std::string& path, const std::vector<Record>& records, std::string& error);

// A readable account of the first difference between two outcomes; empty when they agree.
std::string difference(const Outcome& expected, const Outcome& actual);

} // namespace corpus
