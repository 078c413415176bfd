// Two tilecrafter programs race through a real tilecrafter-matchd on 127.0.0.1 with the
// built-in player: paired by quick match and by room code, the referee's one result shown
// on both sides; and a program frozen for 5 s mid-match loses while the other wins.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Processes.h"
#include "host/desktop/ServiceWire.h"
#include "tests/support/TempDir.h"

namespace {

using namespace servicetest;

class ThroughService : public ::testing::Test {
protected:
    std::unique_ptr<Process> desktop(const std::string& service, std::vector<std::string> pairing,
                                     const std::string& name) {
        std::vector<std::string> args = {"--headless", "--autoplay", "--match-service", service};
        args.insert(args.end(), pairing.begin(), pairing.end());
        std::vector<std::string> rest = {"--name",        name,
                                         "--data",        dir.file(name + "-data"),
                                         "--screenshots", dir.file(name + "-shots")};
        args.insert(args.end(), rest.begin(), rest.end());
        return std::make_unique<Process>(TC_TILECRAFTER_BIN, args);
    }
    // Exactly one side won and the other lost.
    static void expectOneWinner(Process& a, Process& b) {
        bool aWon = a.saw("match won"), bWon = b.saw("match won");
        bool aLost = a.saw("match lost"), bLost = b.saw("match lost");
        EXPECT_TRUE((aWon && bLost && !aLost && !bWon) || (bWon && aLost && !bLost && !aWon))
            << "first:\n"
            << a.output() << "second:\n"
            << b.output();
    }
    tc::test::TempDir dir{"matchd"};
};

TEST_F(ThroughService, QuickMatchPairsTwoProgramsAndTheRefereeDecidesOnce) {
    ServiceInstance service;
    ASSERT_TRUE(service.ready()) << service.process->output();
    auto ann = desktop(service.address(), {"--quick"}, "Ann");
    ASSERT_TRUE(ann->waitForLine("waiting for an opponent", 20)) << ann->output();
    auto bob = desktop(service.address(), {"--quick"}, "Bob");
    EXPECT_EQ(ann->wait(), 0) << ann->output();
    EXPECT_EQ(bob->wait(), 0) << bob->output();
    EXPECT_TRUE(ann->saw("opponent found") && bob->saw("opponent found"));
    expectOneWinner(*ann, *bob);
    EXPECT_EQ(service.results("winner"), 1) << service.process->output();
    EXPECT_EQ(service.results("third-round"), 1) << service.process->output();
}

TEST_F(ThroughService, ARoomCodeBringsTheSecondPlayerAndAWrongOneIsRefused) {
    ServiceInstance service;
    ASSERT_TRUE(service.ready()) << service.process->output();
    auto ann = desktop(service.address(), {"--room", "new"}, "Ann");
    auto line = ann->waitFor([](const std::string& l) { return startsWith(l, "room code "); }, 20);
    ASSERT_TRUE(line) << ann->output();
    std::string code = line->substr(10);
    ASSERT_TRUE(host::service::isValidRoomCode(code)) << code;

    // A code nobody opened is refused; the room stays open for the right one.
    std::string wrong = code == "AAAAAAAA" ? "BBBBBBBB" : "AAAAAAAA";
    auto eve = desktop(service.address(), {"--room", wrong}, "Eve");
    EXPECT_TRUE(eve->waitForLine("refused by the match service: no room has that code", 20))
        << eve->output();
    eve.reset();

    // Typed in lower case with a dash, as a person might.
    std::string typed = code.substr(0, 4) + "-" + code.substr(4);
    for (char& c : typed) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto bob = desktop(service.address(), {"--room", typed}, "Bob");
    EXPECT_EQ(ann->wait(), 0) << ann->output();
    EXPECT_EQ(bob->wait(), 0) << bob->output();
    expectOneWinner(*ann, *bob);
    EXPECT_EQ(service.results("winner"), 1) << service.process->output();
}

TEST_F(ThroughService, AServiceThatDoesNotAnswerIsSaidToBeUnreachable) {
    // A port where nothing listens: the service of a test that has just ended.
    int port = 0;
    {
        ServiceInstance gone;
        ASSERT_TRUE(gone.ready());
        port = gone.enetPort();
    }
    std::string address = "127.0.0.1:" + std::to_string(port);
    auto ann = desktop(address, {"--quick"}, "Ann");
    EXPECT_TRUE(ann->waitForLine("match service unreachable at " + address, 15)) << ann->output();
    EXPECT_FALSE(ann->saw("waiting for an opponent"));
}

TEST_F(ThroughService, AProgramFrozenForFiveSecondsLosesAndTheOtherWins) {
    ServiceInstance service;
    ASSERT_TRUE(service.ready()) << service.process->output();
    auto ann = desktop(service.address(), {"--quick"}, "Ann");
    ASSERT_TRUE(ann->waitForLine("waiting for an opponent", 20)) << ann->output();
    auto bob = desktop(service.address(), {"--quick"}, "Bob");
    // Frozen once the versus screen has closed and the rounds are on.
    ASSERT_TRUE(bob->waitForLine("the race is on", 30)) << bob->output();
    ASSERT_FALSE(ann->saw("match won") || ann->saw("match lost")) << "too late to freeze";
    bob->signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // The referee has decided while it slept.
    EXPECT_EQ(service.results("winner side0 silent"), 1) << service.process->output();
    bob->signal(SIGCONT);
    EXPECT_EQ(ann->wait(60), 0) << ann->output();
    EXPECT_EQ(bob->wait(60), 0) << bob->output();
    EXPECT_TRUE(ann->saw("match won")) << ann->output();
    EXPECT_TRUE(bob->saw("match lost")) << bob->output();
    EXPECT_FALSE(bob->saw("match won")) << bob->output();
    EXPECT_EQ(service.results("winner"), 1) << service.process->output();
}

}  // namespace
