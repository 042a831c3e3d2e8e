#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

// A value of the DataSnap message dialect: JSON, plus "data arrays" that
// carry raw bytes after their count. Objects keep their member order,
// which the protocol relies on ("method" first, "result" first).
class DbxJson
{
public:
    struct Data
    {
        // Positive: more chunks follow; zero or negative: the last one.
        std::int64_t count = 0;
        QByteArray bytes;

        friend bool operator==(const Data &, const Data &) = default;
    };
    using Array = std::vector<DbxJson>;
    using Member = std::pair<QString, DbxJson>;
    using Object = std::vector<Member>;

    DbxJson() = default;
    DbxJson(bool value);
    DbxJson(int value);
    DbxJson(std::int64_t value);
    DbxJson(QString value);
    DbxJson(const char *latin1);
    DbxJson(Array value);
    DbxJson(Object value);
    DbxJson(Data value);

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(m_value); }
    bool isString() const { return std::holds_alternative<QString>(m_value); }
    bool isArray() const { return std::holds_alternative<Array>(m_value); }
    bool isObject() const { return std::holds_alternative<Object>(m_value); }
    bool isData() const { return std::holds_alternative<Data>(m_value); }

    // Each throws DbxProtocolError when the value is of another kind.
    bool toBool() const;
    std::int64_t toInt() const;
    const QString &toString() const;
    const Array &toArray() const;
    const Object &toObject() const;
    const Data &toData() const;

    // The member of that name, or nullptr; only for objects.
    const DbxJson *member(const QString &name) const;
    // The first member's name of an object: what a message is.
    QString firstKey() const;

    friend bool operator==(const DbxJson &, const DbxJson &) = default;

private:
    std::variant<std::monostate, bool, std::int64_t, QString, Array, Object, Data> m_value;
};
