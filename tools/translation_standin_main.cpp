// translation-standin [--port N] [--log FILE] [--glossary FILE] [--delay-ms N]
// Serves the stand-in translation service on https://127.0.0.1:N until
// interrupted (SIGINT or SIGTERM). Without --port, or with --port 0, the
// system picks a free port. The first line on stdout is the port number
// alone, so that a script starting the service can read it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "testing/fake_translation_service.h"

int main(int argc, char** argv) {
  cb::testsupport::FakeTranslationService::Options options;
  std::string glossaryPath = cb::testsupport::SampleGlossaryPath();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      long port = std::strtol(argv[++i], nullptr, 10);
      if (port < 0 || port > 65535) {
        std::fprintf(stderr, "translation-standin: bad port %s\n", argv[i]);
        return 2;
      }
      options.port = static_cast<std::uint16_t>(port);
    } else if (arg == "--log" && hasValue) {
      options.logPath = argv[++i];
    } else if (arg == "--glossary" && hasValue) {
      glossaryPath = argv[++i];
    } else if (arg == "--delay-ms" && hasValue) {
      const long delay = std::strtol(argv[++i], nullptr, 10);
      if (delay < 0 || delay > 600000) {
        std::fprintf(stderr, "translation-standin: bad delay %s\n", argv[i]);
        return 2;
      }
      options.answerDelay = std::chrono::milliseconds(delay);
    } else {
      std::fprintf(stderr, "usage: translation-standin [--port N] [--log FILE] [--glossary FILE] [--delay-ms N]\n");
      return 2;
    }
  }

  // Block the stop signals before any thread starts, then wait for one.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  try {
    options.glossary = cb::testsupport::ReadGlossary(glossaryPath);
    cb::testsupport::FakeTranslationService service(std::move(options));
    std::printf("%u\n", static_cast<unsigned>(service.port()));
    std::printf("translation-standin: %s (%s)\n", service.Url().c_str(), glossaryPath.c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stops, &signal);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "translation-standin: %s\n", e.what());
    return 1;
  }
  return 0;
}
