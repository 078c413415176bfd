// The app's host class as the tests see it: every sendData form and consent method records
// what it was given, in order, and the twelve native methods the core exports.
package com.vantoro.utils;

import java.util.ArrayList;
import java.util.List;

public final class JNIManager {
    private static final List<String> calls = new ArrayList<>();
    // The benchmark turns recording off so a million sends do not fill the heap.
    public static volatile boolean keep = true;
    public static volatile boolean consentOn = true;
    public static volatile boolean consentEnded = false;

    private static synchronized void record(String call) {
        if (keep) calls.add(call);
    }

    public static synchronized List<String> calls() {
        return new ArrayList<>(calls);
    }

    public static synchronized void clear() {
        calls.clear();
    }

    public static void sendData(int code) {
        record("code " + code);
    }

    public static void sendData(int code, int first, int second) {
        record("numbers " + code + " " + first + " " + second);
    }

    public static void sendData(int code, String text) {
        record("text " + code + " " + text);
    }

    public static void sendData(int code, String text, int value) {
        record("textnumber " + code + " " + text + " " + value);
    }

    public static void sendData(int code, String category, String action, String label) {
        record("event " + code + " " + category + "/" + action + "/" + label);
    }

    public static void sendData(int code, byte[] bytes) {
        if (!keep) return;
        StringBuilder b = new StringBuilder("bytes " + code + " " + bytes.length + ":");
        for (byte x : bytes) b.append(String.format(" %02x", x & 0xff));
        record(b.toString());
    }

    public static void ump_consentRequest() {
        record("ump_consentRequest");
    }

    public static void ump_showPrivacyOptions() {
        record("ump_showPrivacyOptions");
    }

    public static boolean ump_getConsentOn() {
        record("ump_getConsentOn");
        return consentOn;
    }

    public static boolean ump_getConsentProcessEnd() {
        record("ump_getConsentProcessEnd");
        return consentEnded;
    }

    public static native void receive(int code);
    public static native void receiveDataII(int code, int value);
    public static native void receiveChar(int code, String text);
    public static native void receiveDataByteArray(int code, byte[] data);
    public static native void gameStart();
    public static native void callbackAchievement(int code);
    public static native String getStr(String key);
    public static native int getMapLevel();
    public static native int getMode();
    public static native int getWinCount();
    public static native int getLoseCount();
    public static native int getNetworkVersion();
}
