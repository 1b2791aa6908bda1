/*
 * Keeps a control's properties in a map by name, storing only values that differ from a valid
 * default; reading an absent name returns the caller's default.
 */
#include "platform/runtime/PropertyBag.h"

namespace vb {

PropertyBag::PropertyBag(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto &[name, value] : values)
        values_.insert(name, value);
}

QVariant PropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const
{
    auto it = values_.constFind(name);
    return it == values_.constEnd() ? defaultValue : it.value();
}

void PropertyBag::WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue)
{
    // An invalid default never matches, so the value is always stored.
    if (defaultValue.isValid() && value == defaultValue)
        values_.remove(name);
    else
        values_.insert(name, value);
}

} // namespace vb
