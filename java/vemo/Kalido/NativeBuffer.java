package vemo.Kalido;

import java.nio.ByteBuffer;

/**
 * One decoded photo in direct memory. The engine keeps using the memory after DecodeFile
 * returns, so the service object keeps every NativeBuffer alive until the collage ends.
 */
public class NativeBuffer {
    private final ByteBuffer buffer;
    private final int key;
    private final int width;
    private final int height;

    public NativeBuffer(ByteBuffer buffer, int key, int width, int height) {
        this.buffer = buffer;
        this.key = key;
        this.width = width;
        this.height = height;
    }

    public ByteBuffer GetBuffer() {
        return buffer;
    }

    public int getBufferKey() {
        return key;
    }

    public int getBufferWidth() {
        return width;
    }

    public int getBufferHeight() {
        return height;
    }
}
