/*
 * Maps a knob's value to an angle and back by working on the offset from AngleMin, normalised so
 * that a scale crossing 12 o'clock needs no case of its own.
 */
#include "debugger/uKnobMath.h"

#include "debugger/uSimColors.h"

#include <cmath>

double NormalizeAngle(double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360;
    // A tiny negative angle plus 360 can round to 360 itself, which lies outside the range.
    return a >= 360 ? 0 : a;
}

double TKnobScale::Sweep() const {
    const double s = NormalizeAngle(AngleMax - AngleMin);
    return s < 1 ? 360 : s;
}

double TKnobScale::ValueToAngle(double value) const {
    const double range = MaxValue - MinValue;
    const double fraction = range < 1e-12 ? 0 : ClampFloat((value - MinValue) / range, 0, 1);
    return NormalizeAngle(AngleMin + fraction * Sweep());
}

double TKnobScale::AngleToValue(double angle) const {
    const double fraction = ClampFloat(NormalizeAngle(angle - AngleMin) / Sweep(), 0, 1);
    return MinValue + fraction * (MaxValue - MinValue);
}

bool TKnobScale::OnScale(double angle) const { return NormalizeAngle(angle - AngleMin) <= Sweep(); }

double TKnobScale::DragValue(double position, double deltaDegrees) const {
    const double target = NormalizeAngle(ValueToAngle(position) + deltaDegrees);
    if (OnScale(target)) return AngleToValue(target);
    // The dead zone is split in the middle: with the default sweep of 270, offsets above 270 and
    // below 315 give MaxValue, from 315 on MinValue.
    const double sweep = Sweep();
    return NormalizeAngle(target - AngleMin) < sweep + (360 - sweep) / 2 ? MaxValue : MinValue;
}

double PointAngle(double x, double y, double cx, double cy) {
    return NormalizeAngle(std::atan2(x - cx, -(y - cy)) * 180 / M_PI);
}
