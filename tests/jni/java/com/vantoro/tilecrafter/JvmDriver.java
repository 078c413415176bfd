// Drives the core library as the phone's host does: loads it, runs its headless engine on a
// thread of its own, calls the entry points from this (the host's) thread, and checks every
// call the core made on the host class. Exits 0 when everything held, 1 with the reasons.
package com.vantoro.tilecrafter;

import com.vantoro.util.AgreeManager;
import com.vantoro.utils.JNIManager;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.BooleanSupplier;

public final class JvmDriver {
    private static final List<String> failures = new ArrayList<>();

    private static void check(boolean ok, String what) {
        if (!ok) failures.add(what);
    }

    private static void expectEqual(Object expected, Object actual, String what) {
        if (!expected.equals(actual))
            failures.add(what + ": expected <" + expected + "> but got <" + actual + ">");
    }

    // Waits on the condition, up to a minute: a loaded machine makes this slower, not wrong.
    private static boolean waitFor(BooleanSupplier condition, String what) {
        long end = System.nanoTime() + 60_000_000_000L;
        while (System.nanoTime() < end) {
            if (condition.getAsBoolean()) return true;
            try {
                Thread.sleep(5);
            } catch (InterruptedException e) {
                break;
            }
        }
        failures.add("timed out waiting for " + what);
        return false;
    }

    // The state is "key=value ..." with the two names last: " enemy=...|inviter=...".
    private static String field(String state, String key) {
        int names = state.indexOf(" enemy=");
        int inviter = state.indexOf("|inviter=");
        if (key.equals("enemy")) return state.substring(names + 7, inviter);
        if (key.equals("inviter")) return state.substring(inviter + 9);
        for (String part : state.substring(0, names).split(" "))
            if (part.startsWith(key + "=")) return part.substring(key.length() + 1);
        return "?";
    }

    private static boolean stateHas(String key, String value) {
        return value.equals(field(JvmEngine.state(), key));
    }

    public static void main(String[] args) throws Exception {
        System.load(args[0]);
        final String assets = args[1];
        final String writable = java.nio.file.Files.createTempDirectory("tc-jvm-").toString();
        final long[] frames = {0};
        // The engine runs until stop(); the test's own time limit ends a driver that hangs,
        // and a daemon engine does not keep a driver that threw from ending.
        Thread engine = new Thread(() -> frames[0] = JvmEngine.run(assets, writable, 600.0), "engine");
        engine.setDaemon(true);

        // Before the launch: the getters answer from what the data folder holds.
        JvmEngine.storeRecord(writable, 5, 3);
        expectEqual(5, JNIManager.getWinCount(), "getWinCount before the launch");
        expectEqual(3, JNIManager.getLoseCount(), "getLoseCount before the launch");
        expectEqual(1, JNIManager.getMapLevel(), "getMapLevel before the launch");

        // Two host threads send texts at once, before and while the engine starts: every
        // field ends up holding one whole text that was sent, never a mix of two.
        final String[] names = {"Alexandra of the Long Name", "Bo"};
        final String[] languages = {"ja_JP", "ko_KR"};
        Thread[] hosts = new Thread[2];
        for (int t = 0; t < 2; ++t) {
            final int k = t;
            hosts[t] = new Thread(() -> {
                for (int i = 0; i < 3000; ++i) {
                    JNIManager.receiveChar(24, names[(i + k) % 2]);
                    JNIManager.receiveChar(53, languages[(i + k) % 2]);
                    JNIManager.receiveChar(25, k == 0 ? "KR" : "USA");
                    JNIManager.getStr("INVITED_FRIEND");
                    JNIManager.getWinCount();
                    if (i == 1000 && k == 0) engine.start();
                }
            }, "host" + t);
            hosts[t].start();
        }
        for (Thread h : hosts) h.join();

        // Launch: the three questions in order and the consent step, from the engine's thread.
        waitFor(() -> JNIManager.calls().contains("ump_consentRequest"), "the launch");
        waitFor(() -> JvmEngine.state().contains(" level="), "the engine's first frames");
        String early = JvmEngine.state();
        check(Arrays.asList(names).contains(field(early, "enemy")),
              "a whole opponent name after the two threads, not <" + field(early, "enemy") + ">");
        check(Arrays.asList("ja", "ko").contains(field(early, "language")),
              "a whole language after the two threads, not <" + field(early, "language") + ">");
        check(Arrays.asList("KR", "USA").contains(field(early, "enemyCountry")),
              "a whole country after the two threads, not <" + field(early, "enemyCountry") + ">");
        expectEqual(5, JNIManager.getWinCount(), "getWinCount after the launch");

        // Host texts that would make a reader throw, or that are far too big, change nothing
        // and end nothing: the JVM is still here to check.
        StringBuilder deep = new StringBuilder();
        for (int i = 0; i < 200000; ++i) deep.append('[');
        JNIManager.receiveChar(56, deep.toString());
        StringBuilder deepObject = new StringBuilder();
        for (int i = 0; i < 5000; ++i) deepObject.append("{\"a\":");
        JNIManager.receiveChar(56, deepObject.toString());
        JNIManager.receiveChar(56, "{\"ok\": [1, 2, {\"nested\": true}]} // a comment");
        char[] big = new char[8 << 20];
        Arrays.fill(big, 'x');
        String huge = new String(big);
        JNIManager.receiveChar(56, huge);
        JNIManager.receiveChar(24, huge);
        expectEqual("", JNIManager.getStr(huge), "getStr of a huge key");
        waitFor(() -> field(JvmEngine.state(), "enemy").length() == 127, "a huge name cut to its field");

        // A flood of confirmations, repeats and codes of nothing: bounded, and said once.
        for (int i = 0; i < 200000; ++i) JNIManager.callbackAchievement(59 + (i % 40) - 10);
        for (int i = 0; i < 2000; ++i) JNIManager.receiveChar(56, deep.substring(0, 200000));
        check(JvmEngine.droppedCalls() > 0, "a flood beyond the bound drops calls");
        check(!JvmEngine.state().equals("timeout"), "the engine still answers after the flood");
        expectEqual(Arrays.asList("code 57", "code 52", "code 53"),
                    JNIManager.calls().subList(0, 3), "launch questions");
        JNIManager.receiveChar(57, "2.5.1");
        JNIManager.receiveChar(52, "KR");
        JNIManager.receiveChar(53, "ko_KR");
        waitFor(() -> stateHas("language", "ko"), "the language answer");
        String state = JvmEngine.state();
        expectEqual("2.5.1", field(state, "version"), "version");
        expectEqual("KR", field(state, "country"), "country");
        check(JNIManager.getStr("INVITED_FRIEND").startsWith("친구가"), "getStr of a Korean text");
        expectEqual("", JNIManager.getStr("NO_SUCH_KEY"), "getStr of a missing key");
        expectEqual("", JNIManager.getStr(null), "getStr of null");

        // Invitation with a name beyond the basic plane, then the match set-up and start.
        JNIManager.receiveChar(18, "Inviter ✨🎲");
        waitFor(() -> stateHas("inviter", "Inviter ✨🎲"), "the inviter's name");
        JNIManager.receiveChar(24, "Rival 🎲");
        JNIManager.receiveChar(25, "JP");
        JNIManager.receiveDataII(26, 7);
        JNIManager.receiveDataII(27, 3);
        JNIManager.gameStart();
        waitFor(() -> stateHas("network", "1"), "the match start");
        state = JvmEngine.state();
        expectEqual("Rival 🎲", field(state, "enemy"), "opponent name");
        expectEqual("JP", field(state, "enemyCountry"), "opponent country");
        expectEqual("7", field(state, "wins"), "opponent wins");
        expectEqual("3", field(state, "losses"), "opponent losses");
        expectEqual("0", field(state, "mode"), "match mode");
        expectEqual("0", field(state, "win"), "win reset at the start");
        expectEqual("0", field(state, "finished"), "finished reset at the start");
        expectEqual(0, JNIManager.getMode(), "getMode");
        expectEqual(0, JNIManager.getNetworkVersion(), "getNetworkVersion");
        expectEqual(Integer.parseInt(field(state, "level")), JNIManager.getMapLevel(), "getMapLevel");
        check(JNIManager.getWinCount() >= 0 && JNIManager.getLoseCount() >= 0, "record getters");

        // Snapshots: the first 4 bytes count, shorter arrays and null are ignored.
        JNIManager.receiveDataByteArray(6, new byte[] {(byte) 0xFF, 0x00, (byte) 0x80, 0x01});
        waitFor(() -> stateHas("status", "ff008001"), "a 4-byte snapshot");
        JNIManager.receiveDataByteArray(6, new byte[] {0x11, 0x22});
        JNIManager.receiveDataByteArray(6, null);
        JNIManager.receiveDataByteArray(99, new byte[] {0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
        waitFor(() -> stateHas("status", "01020304"), "a 6-byte snapshot");

        // Ready, the opponent's rounds, the loss, a host-decided win, an achievement.
        JNIManager.receive(7);
        expectEqual("1", field(JvmEngine.state(), "ready"), "ready after 7");
        JNIManager.receiveDataII(9, 2);
        JNIManager.receive(4);
        waitFor(() -> stateHas("finished", "1"), "the opponent's 4");
        state = JvmEngine.state();
        expectEqual("2", field(state, "step"), "opponent rounds after 9");
        expectEqual("0", field(state, "win"), "a loss after 4");
        JNIManager.receive(2);
        waitFor(() -> stateHas("win", "1"), "the host's 2");
        JNIManager.callbackAchievement(61);
        waitFor(() -> stateHas("confirmed61", "1"), "the achievement confirmation");

        // Every outgoing form through JNI, and the consent and terms questions.
        JNIManager.clear();
        String answers = JvmEngine.sendEveryForm();
        expectEqual("consentOn=true consentEnded=false language=en package=com.vantoro.tilecrafter",
                    answers, "consent and terms answers");
        expectEqual(Arrays.asList("code 7", "numbers 9 1 0", "text 35 com.vantoro.tilecrafter",
                                  "text 51 SCREEN_MULTI", "text 24 Name 🎲 ✨",
                                  "textnumber 60 achievement_60 3",
                                  "event 50 MAINMENU/SELECT/MODE_CLASSIC",
                                  "bytes 6 4: 80 00 00 04", "ump_getConsentOn",
                                  "ump_getConsentProcessEnd", "ump_showPrivacyOptions"),
                    JNIManager.calls(), "the calls of every form");
        expectEqual(Arrays.asList("https://policy.example/terms?game=com.vantoro.tilecrafter"),
                    AgreeManager.opened(), "opened policy page");

        JvmEngine.stop();
        engine.join(10_000);
        check(!engine.isAlive(), "the engine thread ended");
        check(frames[0] > 0, "the engine stepped frames");

        if (failures.isEmpty()) {
            System.out.println("JVM driver: all checks held (" + frames[0] + " frames)");
            System.exit(0);
        }
        for (String f : failures) System.out.println("FAILED: " + f);
        System.exit(1);
    }
}
