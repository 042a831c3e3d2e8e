#include "support/StyleSheetSelectors.h"

#include <QRegularExpression>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// One compound selector: `Type#name`, `.ExactType`, `#name:hover`,
// `Type::sub-control`; pseudo-states, sub-controls and attributes do not
// choose the widget and are left out.
struct Compound
{
    QString type;
    bool exactType = false;
    QString name;

    bool matches(const QWidget &widget) const
    {
        if (!name.isEmpty() && widget.objectName() != name)
            return false;
        if (type.isEmpty() || type == u"*"_s)
            return true;
        return exactType ? QString::fromLatin1(widget.metaObject()->className()) == type
                         : widget.inherits(type.toLatin1().constData());
    }
};

Compound parseCompound(const QString &text)
{
    static const QRegularExpression parts(u"^(\\.?)([A-Za-z_*][\\w-]*)?(?:#([\\w-]+))?(\\.[\\w-]+)?"_s);
    const QRegularExpressionMatch match = parts.match(text);
    Compound compound;
    compound.exactType = !match.captured(1).isEmpty();
    compound.type = match.captured(2);
    compound.name = match.captured(3);
    // `#name.Type` is the name together with an exact class.
    if (const QString exact = match.captured(4); !exact.isEmpty()) {
        compound.type = exact.mid(1);
        compound.exactType = true;
    }
    return compound;
}

// The selector's compounds, outermost first; `A B` and `A > B` are both
// taken as "B inside A".
QList<Compound> parseSelector(const QString &selector)
{
    QList<Compound> compounds;
    for (const QString &part : selector.split(QRegularExpression(u"[\\s>]+"_s), Qt::SkipEmptyParts))
        compounds.append(parseCompound(part));
    return compounds;
}

bool hasAncestorsMatching(const QWidget &widget, QList<Compound> outer)
{
    const QWidget *ancestor = widget.parentWidget();
    while (!outer.isEmpty() && ancestor != nullptr) {
        if (outer.back().matches(*ancestor))
            outer.removeLast();
        ancestor = ancestor->parentWidget();
    }
    return outer.isEmpty();
}

bool matchesAWidget(const QWidget &owner, const QString &selector)
{
    QList<Compound> compounds = parseSelector(selector);
    if (compounds.isEmpty())
        return false;
    const Compound innermost = compounds.takeLast();
    QList<const QWidget *> candidates{&owner};
    for (const QWidget *child : owner.findChildren<QWidget *>())
        candidates.append(child);
    for (const QWidget *candidate : candidates) {
        if (innermost.matches(*candidate) && hasAncestorsMatching(*candidate, compounds))
            return true;
    }
    return false;
}

// The selectors of a style sheet; a sheet of bare declarations ("color:
// red", as a widget's own sheet may be) has none.
QStringList selectorsOf(QString sheet)
{
    sheet.remove(QRegularExpression(u"/\\*.*?\\*/"_s, QRegularExpression::DotMatchesEverythingOption));
    QStringList selectors;
    static const QRegularExpression rule(u"([^{}]*)\\{[^}]*\\}"_s);
    QRegularExpressionMatchIterator matches = rule.globalMatch(sheet);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        for (const QString &selector : match.captured(1).split(u','))
            selectors.append(selector.trimmed());
    }
    return selectors;
}

} // namespace

QStringList selectorsMatchingNoWidget(const QWidget &root)
{
    QList<const QWidget *> owners{&root};
    for (const QWidget *child : root.findChildren<QWidget *>())
        owners.append(child);
    QStringList unmatched;
    for (const QWidget *owner : owners) {
        for (const QString &selector : selectorsOf(owner->styleSheet())) {
            if (!matchesAWidget(*owner, selector))
                unmatched.append(selector);
        }
    }
    return unmatched;
}
