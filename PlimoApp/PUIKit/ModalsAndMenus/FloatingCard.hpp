// The card that modals and menus float over a window: an outer view that carries
// the soft shadow (blur 20, black at half opacity, 10 down) and, filling it, a
// white card with corner radius 2 that clips what it holds. Content goes into the
// card's vertical layout. GUI thread only.
#pragma once

class QWidget;

namespace plimo::app {

class VQView;

struct FloatingCard {
    QWidget* container;
    VQView* content;
};

// Both views are made as children of `parent`'s tree (the container a child of `parent`).
FloatingCard makeFloatingCard(QWidget* parent);

}  // namespace plimo::app
