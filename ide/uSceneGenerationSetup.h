// The set-up the scene generation needs from outside the scene model, made
// in one place for KivoIDE and for the scene command-line tools, so that a
// project gives the same files whichever of them builds it: the board
// profiles' I2C buses, for the gamepad's start-up in the shared runtime and
// the validator's check of the controls on a board.
#pragma once

void SetUpSceneGeneration();
