// A colour as device red, green, blue and alpha, each in 0...1: the common
// currency of colour naming and of the colour models it converts through.
#pragma once

#include <string>

namespace plimo {

class ColorValue;

// Immutable; any thread.
//
// Invariant: every component lies in 0...1. Components come from outside (server
// values, stored colours, callers of the public initialisers), so the constructor
// enforces it instead of trusting it: a value below 0 becomes 0, above 1 becomes 1,
// and a component that is not a number becomes 0.
class RGBA {
public:
    RGBA(double r, double g, double b, double a);

    double r() const { return r_; }
    double g() const { return g_; }
    double b() const { return b_; }
    double a() const { return a_; }  // opacity

    // The framework's colour value with these four components.
    ColorValue color() const;

    // "<RGBA(r: 1.0, g: 0.0, b: 0.0, a: 1.0)>", numbers in shortest round-trip form.
    std::string description() const;

    // All four components equal as floating-point numbers, alpha included.
    friend bool operator==(const RGBA& lhs, const RGBA& rhs) = default;

private:
    double r_;
    double g_;
    double b_;
    double a_;
};

}  // namespace plimo
