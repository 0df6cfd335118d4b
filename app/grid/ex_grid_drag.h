#pragma once
// Dragging from a grid onto a grid, as the class library's controls drag within the
// program: what starts a drag and what the control under the mouse is told.

// dmManual: only BeginDrag starts a drag; dmAutomatic: a left press in the cells that moves
// on by the start distance starts one as well.
enum TDragMode { dmManual, dmAutomatic };

// What OnDragOver reports: the mouse came onto the control, left it (also when the drag
// ends over it) or moved over it.
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
