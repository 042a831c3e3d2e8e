/*
 * Stores one message value in a variant, with strict accessors and a lookup by name. Accessors
 * return references into the value, which must outlive them, and throw on another kind; member()
 * and firstKey() answer with nullptr or an empty string instead.
 */
#include "service/datasnap/DbxJson.h"

#include "service/datasnap/DbxProtocolError.h"

using namespace Qt::StringLiterals;

DbxJson::DbxJson(bool value)
    : m_value(value)
{
}

// Takes literals such as -1, which would otherwise be ambiguous between bool and std::int64_t.
DbxJson::DbxJson(int value)
    : m_value(std::int64_t{value})
{
}

DbxJson::DbxJson(std::int64_t value)
    : m_value(value)
{
}

DbxJson::DbxJson(QString value)
    : m_value(std::move(value))
{
}

// Without this overload a literal such as "prepare" would become a bool, since a pointer converts
// to that ahead of QString.
DbxJson::DbxJson(const char *latin1)
    : m_value(QString::fromLatin1(latin1))
{
}

DbxJson::DbxJson(Array value)
    : m_value(std::move(value))
{
}

DbxJson::DbxJson(Object value)
    : m_value(std::move(value))
{
}

DbxJson::DbxJson(Data value)
    : m_value(std::move(value))
{
}

namespace {

// Converts nothing: a Boolean is not accepted as a number, nor a data array as an array.
template<typename T>
const T &as(const auto &value, const char *kind)
{
    if (const T *typed = std::get_if<T>(&value))
        return *typed;
    throw DbxProtocolError(u"Expected a JSON "_s + QLatin1StringView(kind) + u" in the message"_s);
}

} // namespace

bool DbxJson::toBool() const
{
    return as<bool>(m_value, "Boolean");
}

std::int64_t DbxJson::toInt() const
{
    return as<std::int64_t>(m_value, "number");
}

const QString &DbxJson::toString() const
{
    return as<QString>(m_value, "string");
}

const DbxJson::Array &DbxJson::toArray() const
{
    return as<Array>(m_value, "array");
}

const DbxJson::Object &DbxJson::toObject() const
{
    return as<Object>(m_value, "object");
}

const DbxJson::Data &DbxJson::toData() const
{
    return as<Data>(m_value, "data array");
}

const DbxJson *DbxJson::member(const QString &name) const
{
    const Object *object = std::get_if<Object>(&m_value);
    if (!object)
        return nullptr;
    // Searches in order, so the first of two equal names wins.
    for (const Member &entry : *object) {
        if (entry.first == name)
            return &entry.second;
    }
    return nullptr;
}

QString DbxJson::firstKey() const
{
    const Object *object = std::get_if<Object>(&m_value);
    return object && !object->empty() ? object->front().first : QString();
}
