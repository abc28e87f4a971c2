/*
 * Walks the visual tree of a window in two ways and turns what it finds into lines of text, an
 * empty list meaning no problem. The contrast check flattens the tree into paint order, gathers
 * rectangle fills as it goes and composes those under a text's centre into one background colour.
 * The overlap check gathers texts, pictures and controls as whole units and compares their visible
 * areas pair by pair. Both clip to the window and to clipping ancestors, and skip hidden or fully
 * transparent subtrees.
 */
#include "ui/tests/ReadabilityCheck.h"

#include "ui/Theme.h"

#include <QQuickItem>
#include <algorithm>
#include <vector>

namespace harbory::test {

namespace {

// Classes are matched by name through the meta-object, so subclasses match too: a Label counts as
// QQuickText and a TextField as QQuickTextInput.
bool inherits(const QQuickItem* item, std::initializer_list<const char*> classNames) {
    return std::any_of(classNames.begin(), classNames.end(),
                       [item](const char* name) { return item->inherits(name); });
}

bool isText(const QQuickItem* item) {
    return inherits(item, {"QQuickText", "QQuickTextInput", "QQuickTextEdit"});
}

// Where the screen holds a fill of one known colour.
struct Fill {
    QRectF area;
    QColor color;
};

// A visible item in paint order, with what its ancestors do to it.
struct Painted {
    QQuickItem* item;
    QRectF visibleArea; // in the scene, after the ancestors' clipping
    double opacity;     // the product of its own and its ancestors' opacities
};

// Children below the parent (negative z) first, then the parent, then the rest, each group in
// z order and, for equal z, in the order the scene graph stacks them.
void collect(QQuickItem* item, const QRectF& clip, double opacity, std::vector<Painted>& out) {
    if (!item->isVisible() || item->opacity() <= 0.0) {
        return;
    }
    // Opacity multiplies down the tree: an item at 0.5 inside a parent at 0.5 is painted at 0.25.
    const double own = opacity * item->opacity();
    const QRectF area = item->mapRectToScene(item->boundingRect());
    // An item's clip limits its children, not itself, so its own area below is cut by the
    // inherited clip alone.
    const QRectF childClip = item->clip() ? clip.intersected(area) : clip;
    QList<QQuickItem*> children = item->childItems();
    // The sort must be stable: siblings of equal z keep their childItems order, which is the order
    // they are painted in.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children) {
        if (child->z() < 0) {
            collect(child, childClip, own, out);
        }
    }
    out.push_back({item, clip.intersected(area), own});
    for (QQuickItem* child : children) {
        if (child->z() >= 0) {
            collect(child, childClip, own, out);
        }
    }
}

std::vector<Painted> paintOrder(QQuickWindow* window) {
    std::vector<Painted> items;
    const QRectF scene(QPointF(0, 0), QSizeF(window->size()));
    collect(window->contentItem(), scene, 1.0, items);
    return items;
}

// The front colour's own alpha and the given opacity multiply: alpha 0.5 at opacity 0.5 gives the
// front a weight of 0.25 in the mix.
QColor over(const QColor& front, double opacity, const QColor& back) {
    return Theme::mix(front, back, front.alphaF() * opacity);
}

QString describe(const QQuickItem* item) {
    QString words = item->property("text").toString().simplified();
    if (words.isEmpty()) {
        words = item->property("title").toString().simplified();
    }
    if (words.size() > 50) {
        words = words.left(48) + QStringLiteral("…");
    }
    const QString name = item->objectName().isEmpty()
                             ? QString::fromLatin1(item->metaObject()->className())
                             : item->objectName();
    const QRectF area = item->mapRectToScene(item->boundingRect());
    return QStringLiteral("%1 \"%2\" at %3,%4 %5×%6")
        .arg(name, words)
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height());
}

// What a reader takes as one thing on the screen: a text, a picture or a whole control.
bool isUnit(const QQuickItem* item) {
    return isText(item) ||
           inherits(item, {"QQuickImage", "QQuickAbstractButton", "QQuickProgressBar",
                           "QQuickComboBox", "QQuickSlider", "QQuickBusyIndicator"});
}

void collectUnits(QQuickItem* item, const QRectF& clip, std::vector<Painted>& out) {
    // Popups live under the window's overlay, so leaving these two classes out drops their whole
    // subtrees.
    if (!item->isVisible() || item->opacity() <= 0.0 ||
        inherits(item, {"QQuickOverlay", "QQuickPopupItem"})) {
        return;
    }
    const QRectF area = item->mapRectToScene(item->boundingRect());
    if (isUnit(item)) {
        const bool empty = isText(item) && item->property("text").toString().trimmed().isEmpty();
        const QRectF shown = clip.intersected(area);
        if (!empty && shown.width() > 0 && shown.height() > 0) {
            out.push_back({item, shown, 1.0});
        }
        // The walk stops at a unit, so a button's own label is not reported as overlapping the
        // button.
        return;
    }
    const QRectF childClip = item->clip() ? clip.intersected(area) : clip;
    for (QQuickItem* child : item->childItems()) {
        collectUnits(child, childClip, out);
    }
}

} // namespace

QStringList faintTexts(QQuickWindow* window, double minimum) {
    QStringList problems;
    std::vector<Fill> fills;
    const QColor windowColor = window->color();
    for (const Painted& painted : paintOrder(window)) {
        QQuickItem* item = painted.item;
        if (item->inherits("QQuickRectangle") && !item->property("gradient").value<QObject*>()) {
            const QColor color = item->property("color").value<QColor>();
            if (color.alpha() > 0) {
                QColor withOpacity = color;
                // The ancestors' opacity is folded into the fill's alpha here, which is why the
                // fill is later composed with opacity 1.0.
                withOpacity.setAlphaF(static_cast<float>(color.alphaF() * painted.opacity));
                fills.push_back({painted.visibleArea, withOpacity});
            }
            continue;
        }
        if (!isText(item) || !item->isEnabled() ||
            item->property("text").toString().trimmed().isEmpty() ||
            painted.visibleArea.isEmpty()) {
            continue;
        }
        const QPointF centre = painted.visibleArea.center();
        QColor background = windowColor;
        // Items arrive in paint order, so fills holds just the rectangles painted before this
        // text. Composing them from first to last puts later ones on top, and an opaque one hides
        // what came before.
        for (const Fill& fill : fills) {
            if (fill.area.contains(centre)) {
                background = over(fill.color, 1.0, background);
            }
        }
        const QColor text =
            over(item->property("color").value<QColor>(), painted.opacity, background);
        const double ratio = Theme::contrast(text, background);
        if (ratio < minimum) {
            problems << QStringLiteral("%1: %2 on %3 is %4:1")
                            .arg(describe(item), text.name(), background.name())
                            .arg(ratio, 0, 'f', 2);
        }
    }
    return problems;
}

QStringList overlappingItems(QQuickWindow* window) {
    std::vector<Painted> units;
    const QRectF scene(QPointF(0, 0), QSizeF(window->size()));
    collectUnits(window->contentItem(), scene, units);
    QStringList problems;
    for (size_t i = 0; i < units.size(); ++i) {
        for (size_t j = i + 1; j < units.size(); ++j) {
            const QRectF both = units[i].visibleArea.intersected(units[j].visibleArea);
            // Both sides must exceed one pixel, so neighbours that touch or share a thin edge
            // don't count.
            if (both.width() > 1.0 && both.height() > 1.0) {
                problems << describe(units[i].item) + QStringLiteral(" overlaps ") +
                                describe(units[j].item);
            }
        }
    }
    return problems;
}

} // namespace harbory::test
