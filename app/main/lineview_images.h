#pragma once
// Pictures of the tree and the grids of the main window's live view, by their place in the
// shared image list.
namespace lineview {

// Position nodes.
constexpr int kImageEmptySlot = 1;
constexpr int kImageAnalogFaulty = 3;   // KAM-3, KHT-7, KWT-7
constexpr int kImageAnalogHealthy = 4;  // also every block in the configuration modes
constexpr int kImageUnknownBlock = 7;
constexpr int kImageKan3Faulty = 12;
constexpr int kImageKan3Healthy = 13;
constexpr int kImageOtherFaulty = 14;
constexpr int kImageOtherHealthy = 15;

// Channel rows.
constexpr int kImageChannelFaulty = 5;
constexpr int kImageCalibratableInput = 6;
constexpr int kImageChannel = 16;
constexpr int kImageCalibratableOutput = 19;

// The block type codes the view treats apart.
constexpr unsigned kTypeKam3 = 34;
constexpr unsigned kTypeKan3 = 38;
constexpr unsigned kTypeKwt7 = 40;
constexpr unsigned kTypeKht7 = 42;
constexpr unsigned kTypeKfa2 = 65;
constexpr unsigned kTypeKrs3 = 67;
constexpr unsigned kTypeKrs3_5 = 68;

} // namespace lineview
