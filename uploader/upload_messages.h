#pragma once
// The two messages between the host's upload dialog and an uploader's form, as Qt events
// (the numbers are those of the window messages, WM_USER + 1 and WM_USER + 2). Both are
// delivered synchronously with QCoreApplication::sendEvent in the form's thread.
#include <QEvent>
#include <cstdint>

namespace uploader {

inline constexpr int kWmUser = 0x0400;
inline constexpr QEvent::Type WM_UPLOAD_PROGRESS = QEvent::Type(kWmUser + 1);
inline constexpr QEvent::Type WM_UPLOAD_STATE = QEvent::Type(kWmUser + 2);

// Answers of WM_UPLOAD_STATE.
inline constexpr int kUploadRunning = 0;
inline constexpr int kUploadReady = 1;
inline constexpr int kUploadSucceededBit = 2; // bit 1: the last upload succeeded
inline constexpr int kUploadSucceeded = kUploadReady | kUploadSucceededBit;

// The host sends it to the form window and reads answer() afterwards.
class UploadStateEvent : public QEvent {
public:
    UploadStateEvent() : QEvent(WM_UPLOAD_STATE) {}
    int answer() const { return answer_; }
    void setAnswer(int answer) { answer_ = answer; }

private:
    int answer_ = kUploadReady;
};

// The engine's progress: the wire address reached (bank * 65536 + offset).
class UploadProgressEvent : public QEvent {
public:
    explicit UploadProgressEvent(int32_t position) : QEvent(WM_UPLOAD_PROGRESS), position_(position) {}
    int32_t position() const { return position_; }

private:
    int32_t position_;
};

} // namespace uploader
