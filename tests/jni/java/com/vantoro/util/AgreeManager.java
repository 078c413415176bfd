// The terms screen's host class as the tests see it: fixed answers, opened pages recorded.
package com.vantoro.util;

import java.util.ArrayList;
import java.util.List;

public final class AgreeManager {
    private static final List<String> opened = new ArrayList<>();
    // A device language other than Korean: no terms screen before the game.
    public static volatile String language = "en";

    public static String agm_getLanguage() {
        return language;
    }

    public static String agm_getPackage() {
        return "com.vantoro.tilecrafter";
    }

    public static synchronized void agm_openUrl(String url) {
        opened.add(url);
    }

    public static synchronized List<String> opened() {
        return new ArrayList<>(opened);
    }
}
