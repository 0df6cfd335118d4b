#pragma once
// What a KHT-7 or KWT-7 calibration dialog takes from around it: where its parameters are
// kept, the calibration parameters dialog and the file dialogs of parameter files.
#include <QString>
#include <functional>

#include "app/service/clbrparams.h"
#include "app/service/paramcalibr.h"

namespace service {

template <typename TParams>
struct TClbrDialogEnv {
    // The settings (empty name) or a parameter file; the defaults when the load fails.
    std::function<TParams(const QString& fileName)> Load;
    // False when the save failed, which changed nothing.
    std::function<bool(const QString& fileName, const TParams& params)> Save;
    // The calibration parameters dialog on the maximum scan time (ms) and the permitted error (%).
    std::function<void(QWidget* owner, int& maxScanTime, double& maxDelta)> EditParams;
    // The chosen parameter file, empty when the user cancelled.
    std::function<QString(QWidget* owner)> OpenParamFile;
    std::function<QString(QWidget* owner)> SaveParamFile;
};

// The program's: the settings key and parameter files of TClbrParamStore, TParamClbr and the
// file dialogs of parameter files. TParams reads and writes its section (Read, Write).
template <typename TParams>
TClbrDialogEnv<TParams> ProgramClbrDialogEnv(TParams defaults)
{
    TClbrDialogEnv<TParams> env;
    env.Load = [defaults](const QString& fileName) {
        return LoadClbrParams(fileName, defaults, [](TClbrParamStore& store, TParams& params) { params.Read(store); });
    };
    env.Save = [](const QString& fileName, const TParams& params) {
        return SaveClbrParams(fileName, [&params](TClbrParamStore& store) { params.Write(store); });
    };
    env.EditParams = [](QWidget* owner, int& maxScanTime, double& maxDelta) {
        TParamClbr dialog(owner);
        int32_t scanTime = maxScanTime;
        dialog.Execute(scanTime, maxDelta);
        maxScanTime = scanTime;
    };
    env.OpenParamFile = &OpenClbrParamFile;
    env.SaveParamFile = &SaveClbrParamFile;
    return env;
}

// SaveParam: the parameters into a file the user picks. The user chose that file and would take
// silence for success, so a file that cannot be written is reported; the dialogs' own saves
// into the settings stay silent.
template <typename TParams>
void SaveParamsToChosenFile(QWidget* owner, const TClbrDialogEnv<TParams>& env, const TParams& params)
{
    const QString fileName = env.SaveParamFile(owner);
    if (!fileName.isEmpty() && !env.Save(fileName, params))
        ShowParamFileNotWritten(owner, fileName);
}

} // namespace service
