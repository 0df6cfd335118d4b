#pragma once
// The main window offscreen, with its settings, its documents folder and its plug-in folder
// in temporary folders, and every message box recorded instead of shown.
#include "app/main/tform1.h"
#include "common/ex_controls.h"
#include "platform/dynamic_library.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/text.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Every plug-in the build delivers, and the calibration library, by file name without ".so".
inline std::vector<std::string> DeliveredPlugins()
{
    std::vector<std::string> names;
    for (const QString& name : QStringLiteral(ZELK_DELIVERED_PLUGINS).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names.push_back(name.toStdString());
    return names;
}

inline bool IsCardPlugin(const std::string& name) { return name.starts_with("ovkCard_"); }

struct ShownBox {
    QString caption;
    QString text;
    platform::MsgIcon icon;
};

class WindowFixture : public ::testing::Test {
protected:
    // Longer than any deadline of the window's link (entering takes up to 56t + 7000 ms,
    // leaving 28t + 3000, counted in timer ticks that a loaded machine stretches): a test
    // never gives up while the program still waits; only a failing test waits it out.
    static constexpr int kLinkWaitMs = 60000;

    void SetUp() override
    {
        ASSERT_TRUE(settings_.isValid() && documents_.isValid() && plugins_.isValid());
        platform::setSettingsRoot(settings_.path());
        qputenv("XDG_DOCUMENTS_DIR", documents_.path().toLocal8Bit());
        platform::setMessageBoxHook([this](const QString& caption, const QString& text, platform::MsgIcon icon,
                                           platform::MsgButtons) {
            boxes.push_back({caption, text, icon});
            return int(platform::IdOk);
        });
        QApplication::setApplicationName(QStringLiteral("Настройка блоков ZELK"));
    }

    void TearDown() override
    {
        form.reset();
        platform::setMessageBoxHook({});
        platform::setSettingsRoot(QString());
        qunsetenv("XDG_DOCUMENTS_DIR");
    }

    // Copies built plug-ins (from the program's folder unless another is named) into the
    // window's plug-in folder, in this order.
    void CopyPlugins(const std::vector<std::string>& names, const std::string& from = platform::programDirectory())
    {
        for (const std::string& name : names) {
            const QString file = QString::fromStdString(name) + QStringLiteral(".so");
            ASSERT_TRUE(QFile::copy(QString::fromStdString(from) + QLatin1Char('/') + file, plugins_.filePath(file)))
                << name;
        }
    }

    TForm1& Make()
    {
        form = std::make_unique<TForm1>(plugins_.path());
        return *form;
    }

    // Shows the window and delivers what it posted to itself (the plug-ins are loaded then).
    TForm1& Start()
    {
        Make().show();
        QApplication::processEvents();
        QApplication::processEvents();
        return *form;
    }

    // Selects a position in the tree as a user would and puts the named block there.
    void PutBlock(int position, const QString& name)
    {
        form->TreeCard->setFocus();
        form->TreeCard->setCurrentItem(form->FRootNode->child(position));
        form->ActionList1Update();
        for (QAction* item : form->SelectCardMain->actions()) {
            if (item->text() != name) continue;
            ASSERT_TRUE(item->isEnabled()) << name.toStdString();
            item->trigger();
            return;
        }
        FAIL() << "no block item " << name.toStdString();
    }

    QString LogText() const
    {
        QFile file(documents_.filePath(QStringLiteral("ZELQSetup/ZELKSetup.rep")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return platform::fromCp1251(file.readAll());
    }

    QTemporaryDir settings_;
    QTemporaryDir documents_;
    QTemporaryDir plugins_;
    std::vector<ShownBox> boxes;
    std::unique_ptr<TForm1> form;
};
