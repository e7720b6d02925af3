#pragma once

// What the dataset, query and table cursor share inside the store.

#include <QString>
#include <QVariant>

#include <vector>

namespace tekavo::datasetdetail {

// Whether a stored value matches a locate's value under its options.
bool valueMatches(const QVariant& have, const QVariant& want, int options);
// "1,2,3": keys for an IN list.
QString keyList(const std::vector<qint64>& keys);
// Condition that finds rows of a table whose field matches (for locate).
QString matchCondition(const QString& field, int options);

} // namespace tekavo::datasetdetail
