#pragma once
// A candidate's preview in the day grid: asks the sheet for it when the cell is made and
// stops the request when the cell goes (scrolled away, or the sheet closed), so only cells
// near the view read files. The delivered picture is converted once to 8-bit and drawn by
// wrapping that buffer; without one the item draws nothing and the cell's symbol shows.
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

#include "views/importsheet/ImportSheetLogic.hpp"

namespace quorvel {

class CandidateThumbnail : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvel::ImportSheetLogic* logic READ logic WRITE setLogic NOTIFY logicChanged)
    Q_PROPERTY(QString candidateID READ candidateID WRITE setCandidateID NOTIFY candidateIDChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)

public:
    explicit CandidateThumbnail(QQuickItem* parent = nullptr);
    ~CandidateThumbnail() override;

    ImportSheetLogic* logic() const { return logic_.data(); }
    void setLogic(ImportSheetLogic* logic);
    QString candidateID() const { return candidateID_; }
    void setCandidateID(const QString& id);
    bool hasPicture() const { return width_ > 0; }

    void paint(QPainter* painter) override;

signals:
    void logicChanged();
    void candidateIDChanged();
    void pictureChanged();

protected:
    void componentComplete() override;

private:
    void request();
    void stop();

    QPointer<ImportSheetLogic> logic_;
    QString candidateID_;
    std::unique_ptr<std::stop_source> pending_;
    std::vector<std::uint8_t> rgba_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace quorvel
