#pragma once
// The program's settings in a folder of the test's own while the object lives.
#include "platform/settings_store.h"

#include <QString>
#include <QTemporaryDir>

class TestSettingsRoot {
public:
    TestSettingsRoot() { platform::setSettingsRoot(root_.path()); }
    ~TestSettingsRoot() { platform::setSettingsRoot(QString()); }
    TestSettingsRoot(const TestSettingsRoot&) = delete;
    TestSettingsRoot& operator=(const TestSettingsRoot&) = delete;
    bool IsValid() const { return root_.isValid(); }

private:
    QTemporaryDir root_;
};
