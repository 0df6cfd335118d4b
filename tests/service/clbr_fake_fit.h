#pragma once
// A stand-in for the calibration library: records what a dialog asks and answers with the
// coefficients a test chooses.
#include <QString>
#include <algorithm>
#include <map>
#include <vector>

#include "app/service/analog_clbr.h"

struct FakeFit {
    struct Answer {
        int32_t result = 0;
        int32_t status = 0;
        double c = 0, b = 1;
    };
    std::vector<Answer> answers;  // one per call; the last repeats
    std::vector<std::vector<TClbrPoint>> calls;
    std::vector<double> tolerances;

    service::TFitFunction Function()
    {
        return [this](int32_t n, const TClbrPoint* points, int32_t m, double* coef, double tol, int32_t* status) {
            calls.emplace_back(points, points + n);
            tolerances.push_back(tol);
            const Answer a = answers.empty() ? Answer{} : answers[std::min(calls.size(), answers.size()) - 1];
            if (m == 2 && a.result == 0) {
                coef[0] = a.c;
                coef[1] = a.b;
            }
            *status = a.status;
            return a.result;
        };
    }
};

// The store interface of the parameter sections over a map; what is written, in order.
struct FakeStore {
    std::map<QString, QString> values;  // key -> text
    std::vector<QString> written;

    int ReadInteger(const QString&, const QString& key, int def)
    {
        const auto it = values.find(key);
        return it == values.end() ? def : it->second.toInt();
    }
    double ReadFloat(const QString&, const QString& key, double def)
    {
        const auto it = values.find(key);
        return it == values.end() ? def : it->second.toDouble();
    }
    void WriteInteger(const QString&, const QString& key, int value)
    {
        written.push_back(key + QLatin1Char('=') + QString::number(value));
    }
    void WriteFloat(const QString&, const QString& key, double value)
    {
        written.push_back(key + QLatin1Char('=') + QString::number(value));
    }
};
