// The test's handle on the core's headless engine (natives of the test build of the core).
package com.vantoro.tilecrafter;

public final class JvmEngine {
    // Runs the game on the calling thread, its clock kept to wall time, until stop() or
    // `seconds` have passed; returns the frames stepped, or -1 when it could not start.
    public static native long run(String assetDir, String writableDir, double seconds);
    public static native boolean isRunning();
    // Leaves a match record in the data folder, as an earlier run would have.
    public static native void storeRecord(String writableDir, int wins, int losses);
    // Host calls the game had to drop because too many waited.
    public static native long droppedCalls();
    public static native void stop();
    // The game state as "key=value ..." text, read on the engine's thread.
    public static native String state();
    // Makes the game send one message of every form and ask the consent and terms
    // questions; returns the answers it got.
    public static native String sendEveryForm();
}
