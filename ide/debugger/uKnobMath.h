// The rotary knob's geometry: angles in degrees clockwise from 12 o'clock,
// normalised into [0, 360).
#pragma once

double NormalizeAngle(double degrees);

struct TKnobScale {
    double MinValue = 0, MaxValue = 100;
    double AngleMin = 225, AngleMax = 135;

    // AngleMax - AngleMin normalised; 360 when below 1.
    double Sweep() const;
    double ValueToAngle(double value) const;
    double AngleToValue(double angle) const;
    bool OnScale(double angle) const;
    // Where a drag by delta degrees from the position's angle lands: on the
    // scale its value, in the dead zone the nearer end.
    double DragValue(double position, double deltaDegrees) const;
};

// The angle of (x, y) seen from (cx, cy).
double PointAngle(double x, double y, double cx, double cy);
