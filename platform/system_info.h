#pragma once
// Facts about the machine and the user.
#include <string>

namespace platform {

std::string computerName();
std::string userName();
// The folder shared documents go to: the user's documents folder on this system
// (XDG documents folder, else ~/Documents, else the home folder). Empty when unknown.
std::string commonDocumentsDirectory();
// Opens a file or URL with the desktop's default handler, without a shell.
bool openWithDefaultHandler(const std::string& fileOrUrl);
// The same; on failure *errorCode gets the system's error number (0 on success).
bool openWithDefaultHandler(const std::string& fileOrUrl, int* errorCode);

} // namespace platform
