#pragma once
// Modes of x11_probe that judge the viewer after a user's gestures.

// x11_probe view SHOT|- CLIENT_X CLIENT_Y CLIENT_W CLIENT_H PANEL2_H [options]:
// the drawing as the listed navigation steps leave it, the rubber band, and
// the status labels; 0 when all match, 1 when one does not, 2 on bad input.
int viewCheck(int argc, char* argv[]);

// x11_probe pixel CLIENT_W CLIENT_H PANEL2_H "STEP ..." WORLD_X WORLD_Y: the
// panel pixel, rounded, where a world point lies after the steps.
int worldPixel(int argc, char* argv[]);

// x11_probe message DIALOG_X DIALOG_Y DIALOG_W TEXT: the screen shows, in the
// dialog with that client area, the viewer's message box with TEXT.
int messageBox(int argc, char* argv[]);
