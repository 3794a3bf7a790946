// What the shell asks of the GPIO simulator window (one provider, the
// simulator's subsystem): whether it exists, and its pin file. The stand-in
// answers as if no window were open.
#pragma once

class TGpioSimService {
public:
    virtual ~TGpioSimService() = default;
    virtual bool SimulatorExists() { return false; }
    virtual void LoadSimConfig() {}
    virtual void SaveSimConfig() {}
    virtual void ClearSimPins() {}
};
