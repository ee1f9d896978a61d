// Small view effects the screens share: run work after a delay, shake a view
// sideways, pop it (a scaled copy with a shadow that grows and shrinks back), and
// flash a light accent tint over it. Timed by the UI clock and run by the
// animation engine. GUI thread only.
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace plimo::app {

// Runs `block` once, `seconds` from now, unless `context` is destroyed first.
void delay(double seconds, QObject* context, std::function<void()> block);

// Moves `view` 8 pixels left, right, left, right and springs it back (steps of
// 0.08 s; the settling spring has speed 20 and bounciness 20), then calls
// `completion`. A shake while one runs is ignored and never calls its completion.
void shake(QWidget* view, std::function<void()> completion = {});

// Shows a grab of `view` over it in a transient overlay that springs to 1.1 times
// the size and back while a shadow grows to a radius of 10 and back (0.2 s each
// way), then removes the overlay. Nothing happens for a view without a parent.
void popAnimation(QWidget* view);

// Covers `view` with the accent colour at alpha 0.1, and after `duration` seconds
// fades the cover out over 0.6 s and removes it.
void addTintOverlay(QWidget* view, double duration);

}  // namespace plimo::app
