#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace tekavo {

class Store;

// The search box's condition answered from memory. It gives exactly the rows of
// SearchCondition's "every word in some field, as UPPER(field) LIKE '%WORD%'",
// from the upper-cased texts of the searched fields, read once and read again
// whenever the catalogue has changed.
class SearchIndex
{
public:
    explicit SearchIndex(Store& store);
    ~SearchIndex();

    // SQL LIKE of an upper-cased text against '%' + word + '%' ('%' and '_' are wildcards in the word).
    static bool likeContains(const QString& upperText, const QString& word);

    // Keeps the rows of the given view (item type 1..9, or 0 for all) that match every word.
    // The result tells for a konyv rowid whether it is kept.
    std::function<bool(qint64)> matcher(int viewType, const QString& text);

    // Position (0-based) of the first of the ordered keys whose field begins with the
    // text, without regard to case, as locate would find it; -1 when none; -2 when the
    // field is not one the index holds (the caller locates the usual way).
    int locatePrefix(const std::function<qint64(int)>& keyAt, int count, const QString& field,
                     const QString& text);

    void refresh(); // reads again when the catalogue has changed
    // Starts reading the texts on a connection of its own in the background, so that
    // the first keystroke does not wait for them; refresh() takes the result when it
    // is still current.
    void preload(const QString& databaseFolder);
    int size() const;

private:
    struct Data;
    void load();
    static std::shared_ptr<Data> read(Store& store);
    std::future<std::shared_ptr<Data>> m_pending;
    qint64 m_pendingStamp = -1;
    Store& m_store;
    std::shared_ptr<Data> m_data;
    qint64 m_stamp = -1;
};

} // namespace tekavo
