/*
 * Brings the held list to a new one in two passes. The first removes the tools that are gone; the
 * second walks the new list from the front and inserts or moves one tool into each place, so after
 * place n the first n + 1 rows are final. Each change to the vector sits between its begin and end
 * signal, as Qt's model contract requires.
 */
#include "views/panels/DockedToolsModel.hpp"

#include <algorithm>

namespace quorvel {

DockedToolsModel::DockedToolsModel(QObject* parent) : QAbstractListModel(parent) {}

int DockedToolsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tools_.size());
}

QVariant DockedToolsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || role != ToolRole) return {};
    const std::string_view raw = rawValue(tools_[static_cast<std::size_t>(index.row())]);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

QHash<int, QByteArray> DockedToolsModel::roleNames() const { return {{ToolRole, "tool"}}; }

void DockedToolsModel::update(const EditToolList& tools) {
    const auto contains = [](const EditToolList& list, EditTool tool) {
        return std::find(list.begin(), list.end(), tool) != list.end();
    };
    // Rows that go, from the end so indexes stay valid.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (contains(tools, tools_[static_cast<std::size_t>(row)])) continue;
        beginRemoveRows({}, row, row);
        tools_.erase(tools_.begin() + row);
        endRemoveRows();
    }
    // Then each place in turn: the tool that belongs there moves up, or comes new.
    for (std::size_t place = 0; place < tools.size(); ++place) {
        const EditTool tool = tools[place];
        if (place < tools_.size() && tools_[place] == tool) continue;
        // Places before this one are settled, so the search starts here. From A B C to C A B, C
        // moves from row 2 to row 0, and the two later places then match without a signal.
        const auto found = std::find(tools_.begin() + static_cast<std::ptrdiff_t>(place), tools_.end(), tool);
        const int to = static_cast<int>(place);
        if (found == tools_.end()) {
            beginInsertRows({}, to, to);
            tools_.insert(tools_.begin() + to, tool);
            endInsertRows();
        } else {
            const int from = static_cast<int>(found - tools_.begin());
            // The tool's row is always below its target here, so Qt's "insert before" destination
            // equals the final row, and erasing first does not shift the target.
            beginMoveRows({}, from, from, {}, to);
            tools_.erase(found);
            tools_.insert(tools_.begin() + to, tool);
            endMoveRows();
        }
    }
}

}  // namespace quorvel
