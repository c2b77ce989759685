package com.Velkoro.LullabyLane;

import java.util.ArrayList;
import java.util.List;

/**
 * The test's Java side of the bridge, under the application's class name: it loads the game (linked into the
 * test program), records every message the game sends, and hands messages to the game's native method.
 */
public final class AndroidNDKHelper {
    static {
        System.loadLibrary("lullaby");
    }

    private static final List<String> received = new ArrayList<>();

    private AndroidNDKHelper() {}

    /** The game's entry point. */
    public static native void CPPNativeCallHandler(String json);

    /** What the game calls for every message it sends. */
    public static void RecieveCppMessage(String json) {
        if (json.contains("\"throwInJava\"")) {
            throw new IllegalStateException("asked to throw");
        }
        synchronized (received) {
            received.add(json);
        }
    }

    /** The messages received since the last call, oldest first. */
    public static String[] takeReceived() {
        synchronized (received) {
            String[] all = received.toArray(new String[0]);
            received.clear();
            return all;
        }
    }

    /** Hands a message to the game, as the application's Java layer does. */
    public static void send(String json) {
        CPPNativeCallHandler(json);
    }

    /** A message written in Java source: a baby bottle (U+1F37C, a surrogate pair in Java) and an e acute. */
    public static void sendBottle() {
        CPPNativeCallHandler(
                "{\"calling_method_name\":\"echo\",\"calling_method_params\":{\"word\":\"\uD83C\uDF7C caf\u00e9\"}}");
    }
}
