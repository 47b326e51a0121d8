#pragma once
// Line edits that force what is typed to upper case.

class QLineEdit;
class QString;

namespace velun {

enum class UpperCaseRule {
    Turkish,  // i → İ, ı → I: what a Turkish reader expects in a search text
    AsStored, // i → I, ı → I, a typed İ stays İ: user names and passwords as the server writes them
};

QString ToUpperCase(const QString& text, UpperCaseRule rule);
// Rewrites the edit's text in upper case as it is typed, keeping the cursor where it was.
void ForceUpperCase(QLineEdit* edit, UpperCaseRule rule);

} // namespace velun
