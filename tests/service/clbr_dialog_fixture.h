#pragma once
// What the calibration dialog tests share: a stand-in exchange record, parameter files that
// load the given parameters and note each save, and scripts run once a dialog is up.
#include <gtest/gtest.h>

#include <QDialog>
#include <QStringList>
#include <functional>

#include "app/service/chanservice_exchange.h"
#include "app/service/clbr_dialog_env.h"
#include "tests/dialog_test_helpers.h"

class ClbrDialogFixture : public testing::Test {
protected:
    template <typename TParams> service::TClbrDialogEnv<TParams> Env(TParams params)
    {
        service::TClbrDialogEnv<TParams> env;
        env.Load = [params](const QString&) { return params; };
        // The settings take every save; parameter files cannot be written here.
        env.Save = [this](const QString& fileName, const TParams&) {
            saves << fileName;
            return fileName.isEmpty();
        };
        env.EditParams = [](QWidget*, int&, double&) {};
        env.OpenParamFile = [](QWidget*) { return QString(); };
        env.SaveParamFile = [this](QWidget*) { return paramFile; };
        return env;
    }
    // The service record of the channel at position slot, its inputs from register in and its
    // outputs from register out of the stand-in record.
    template <typename TPrm, typename TRecord>
    TPrm ChannelPrm(TRecord& record, const QString& caption, int slot, int in, int out)
    {
        TPrm prm;
        prm.Caption = caption;
        prm.Slot = slot;
        prm.InRegs = &memory.Regs[in];
        prm.OutRegs = &memory.Regs[out];
        prm.ErrorCount = &memory.ErrorCount;
        prm.ExceptionReply = &memory.ExceptionReply;
        prm.SlotFault = &memory.SlotFault[slot];
        prm.Data = &record;
        return prm;
    }
    // Runs once the dialog is up; a script stopped by a failed assertion still closes it.
    static void Script(QDialog& form, std::function<void()> body)
    {
        whenShown([&form, body] {
            body();
            if (form.isVisible())
                form.reject();
        });
    }

    TMbSharedMemory memory{};
    service::TChanExchange exchange;
    QStringList saves;
    QString paramFile;  // the save dialog's answer, empty for Cancel
};
