#pragma once
// Message boxes of the link worker. A worker never opens a box itself: each one is
// queued for the user-interface thread, with the application title as caption.
#include <string>

enum class LinkIcon { None, Error, Warning };

void PostLinkMessage(const std::string& text, LinkIcon icon);
// "Semaphoe TimeOut" (error icon): a wait for MemorySemaphore failed.
void PostSemaphoreTimeout();
