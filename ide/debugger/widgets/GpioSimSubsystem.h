// The GPIO simulator's registration with the IDE: the dock "frmKivoSim", the
// "GPIO Sim" command, the project listener (closing saves then clears the
// pins, opening loads them) and the TGpioSimService provider.
#pragma once

class QWidget;
class TfrmKivoSim;

void RegisterGpioSimSubsystem();
// Shows the simulator's dock in the main window, making it when there is none.
TfrmKivoSim* ShowGpioSimDock();
