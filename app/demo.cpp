#include "app/demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/varko_dlg.h"
#include "camera/replay_backend.h"
#include "template/answer_key.h"

QString FindDemoFolder() {
  const QStringList candidates = {
      QCoreApplication::applicationDirPath() + "/../share/quorvel/demo",
      QStringLiteral(QUORVEL_SOURCE_DEMO_DIR),
  };
  for (const QString& dir : candidates) {
    if (QFileInfo::exists(dir + "/sheet.jpg")) return QDir(dir).absolutePath();
  }
  return {};
}

bool UseDemoCamera(const QString& demoFolder, QString* error) {
  std::string why;
  auto backend = quorvel::MakeReplayBackend((demoFolder + "/frames").toStdString(), &why);
  if (!backend) {
    if (error) *error = QString::fromStdString(why);
    return false;
  }
  CCameraDS::SetBackend(std::move(backend));
  return true;
}

bool LoadDemoTemplate(CVarkoDlg& dlg, const QString& demoFolder, QString* error) {
  dlg.LoadTemplateFrom(demoFolder + "/sheet.jpg");
  quorvel::QuestionList questions = dlg.Questions();
  if (questions.empty()) {
    if (error) *error = QStringLiteral("the demo template could not be read");
    return false;
  }
  const std::string keyPath = (demoFolder + "/key.txt").toStdString();
  std::string why;
  if (!quorvel::ApplyAnswerKeyFile(keyPath, questions, &why)) {
    if (error) *error = QString::fromStdString(why);
    return false;
  }
  dlg.SetQuestions(std::move(questions));
  return true;
}
