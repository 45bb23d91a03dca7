#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

// One row of a settings or tools page: an icon, a title, an optional description, the row's input (the item
// declared inside it: a switch, a combo box, a button) at its right end and, for a row that acts as a button,
// a glyph at the far right. A button row answers a left click (its release) by running its command, when one
// can run, and emitting clicked(); Enter and Space emit clicked() alone. Rows that open a page hold a
// ModernPageTabItem in `tag` and hand themselves to their page's pageButtonClick().
//
// `grouped` gives the frameless look of rows inside an expander. The look is ModernInputView.qml, made as the
// row's child once the row is complete; `buttonLook` follows `isButton` when it is made.
//
// UI thread.
class ModernInput : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_CLASSINFO("DefaultProperty", "content")
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QQuickItem *content READ content WRITE setContent NOTIFY contentChanged)
    // Where the input sits in its column: Qt.AlignRight, Qt.AlignLeft, Qt.AlignHCenter.
    Q_PROPERTY(int inputHorizontalAlignment READ inputHorizontalAlignment WRITE setInputHorizontalAlignment NOTIFY
                   inputHorizontalAlignmentChanged)
    // A symbol-font code shown at the left; 0 for none.
    Q_PROPERTY(int glyph READ glyph WRITE setGlyph NOTIFY glyphChanged)
    // An item shown at the left, over the glyph's place; null for none.
    Q_PROPERTY(QQuickItem *icon READ icon WRITE setIcon NOTIFY iconChanged)
    // Also whether the row takes the focus by Tab.
    Q_PROPERTY(bool isButton READ isButton WRITE setIsButton NOTIFY isButtonChanged)
    Q_PROPERTY(int rightGlyph READ rightGlyph WRITE setRightGlyph NOTIFY rightGlyphChanged)
    // Whether the command can run with `commandParameter`; the command is whoever handles commandInvoked().
    Q_PROPERTY(bool commandEnabled READ commandEnabled WRITE setCommandEnabled NOTIFY commandEnabledChanged)
    Q_PROPERTY(QVariant commandParameter READ commandParameter WRITE setCommandParameter NOTIFY
                   commandParameterChanged)
    // The width of the input's column in the default look; negative for the input's own width.
    Q_PROPERTY(qreal rightColumnWidth READ rightColumnWidth WRITE setRightColumnWidth NOTIFY rightColumnWidthChanged)
    Q_PROPERTY(bool grouped READ grouped WRITE setGrouped NOTIFY groupedChanged)
    Q_PROPERTY(QObject *tag READ tag WRITE setTag NOTIFY tagChanged)
    Q_PROPERTY(bool pressed READ isPressed NOTIFY pressedChanged)
    Q_PROPERTY(bool buttonLook READ buttonLook NOTIFY buttonLookChanged)

public:
    explicit ModernInput(QQuickItem *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QString description() const { return m_description; }
    void setDescription(const QString &description);
    [[nodiscard]] QQuickItem *content() const { return m_content; }
    void setContent(QQuickItem *content);
    [[nodiscard]] int inputHorizontalAlignment() const { return m_inputHorizontalAlignment; }
    void setInputHorizontalAlignment(int alignment);
    [[nodiscard]] int glyph() const { return m_glyph; }
    void setGlyph(int glyph);
    [[nodiscard]] QQuickItem *icon() const { return m_icon; }
    void setIcon(QQuickItem *icon);
    [[nodiscard]] bool isButton() const { return m_isButton; }
    void setIsButton(bool isButton);
    [[nodiscard]] int rightGlyph() const { return m_rightGlyph; }
    void setRightGlyph(int glyph);
    [[nodiscard]] bool commandEnabled() const { return m_commandEnabled; }
    void setCommandEnabled(bool enabled);
    [[nodiscard]] QVariant commandParameter() const { return m_commandParameter; }
    void setCommandParameter(const QVariant &parameter);
    [[nodiscard]] qreal rightColumnWidth() const { return m_rightColumnWidth; }
    void setRightColumnWidth(qreal width);
    [[nodiscard]] bool grouped() const { return m_grouped; }
    void setGrouped(bool grouped);
    [[nodiscard]] QObject *tag() const { return m_tag; }
    void setTag(QObject *tag);
    [[nodiscard]] bool isPressed() const { return m_pressed; }
    [[nodiscard]] bool buttonLook() const { return m_buttonLook; }

    // The look's steps when it is made: `buttonLook` from `isButton`, no pressed look.
    void applyTemplate();

Q_SIGNALS:
    void titleChanged();
    void descriptionChanged();
    void contentChanged();
    void inputHorizontalAlignmentChanged();
    void glyphChanged();
    void iconChanged();
    void isButtonChanged();
    void rightGlyphChanged();
    void commandEnabledChanged();
    void commandParameterChanged();
    void rightColumnWidthChanged();
    void groupedChanged();
    void tagChanged();
    void pressedChanged();
    void buttonLookChanged();
    void commandInvoked(const QVariant &parameter);
    void clicked();

protected:
    void componentComplete() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Input counts only on an enabled button row.
    [[nodiscard]] bool answersInput() const { return m_isButton && isEnabled(); }
    void setPressed(bool pressed);

    QString m_title;
    QString m_description;
    QPointer<QQuickItem> m_content;
    int m_inputHorizontalAlignment = Qt::AlignRight;
    int m_glyph = 0;
    QPointer<QQuickItem> m_icon;
    bool m_isButton = false;
    int m_rightGlyph = 0;
    bool m_commandEnabled = true;
    QVariant m_commandParameter;
    qreal m_rightColumnWidth = -1;
    bool m_grouped = false;
    QPointer<QObject> m_tag;
    bool m_pressed = false;
    bool m_buttonLook = false;
    QPointer<QQuickItem> m_view;
};

} // namespace Tavrel::Ui::Views::Controls
