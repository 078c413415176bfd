// The terms screen's host class as the tests see it: fixed answers, opened pages recorded.
package com.vantoro.util;

import java.util.ArrayList;
import java.util.List;

public final class AgreeManager {
    private static final List<String> opened = new ArrayList<>();

    public static String agm_getLanguage() {
        return "ko";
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
