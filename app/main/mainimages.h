#pragma once
// The main window's pictures: the images of the tree and the grids, and the tool-bar icons.
#include <QIcon>

class QObject;
class TImageList;

// Every picture of the window is this many pixels square.
constexpr int kImageSize = 16;

// Images of positions, blocks and channels, by the indices the line view uses.
TImageList* CreateLineImages(QObject* parent);
// One of those images as an icon, for the tree.
QIcon LineIcon(int index);
// The tool-bar image of an action's image index; a null icon for -1.
QIcon ToolBarIcon(int image);
